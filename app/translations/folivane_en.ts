<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="ja">
<context>
    <name>TForm1</name>
    <message>
        <source>元フォルダ</source>
        <translation>Source folder</translation>
    </message>
    <message>
        <source>参照..</source>
        <translation>Browse..</translation>
    </message>
    <message>
        <source>先フォルダ</source>
        <translation>Output folder</translation>
    </message>
    <message>
        <source>固定ファイル名</source>
        <translation>Name prefix</translation>
    </message>
    <message>
        <source>ゼロ埋め桁固定</source>
        <translation>Fixed digits</translation>
    </message>
    <message>
        <source>ノドを入れる</source>
        <translation>Add gutter</translation>
    </message>
    <message>
        <source>綴じ方向</source>
        <translation>Binding</translation>
    </message>
    <message>
        <source>右綴じ</source>
        <translation>Right</translation>
    </message>
    <message>
        <source>左綴じ</source>
        <translation>Left</translation>
    </message>
    <message>
        <source>右・中綴じ</source>
        <translation>Stapled (R)</translation>
    </message>
    <message>
        <source>左・中綴じ</source>
        <translation>Stapled (L)</translation>
    </message>
    <message>
        <source>出力形式</source>
        <translation>Format</translation>
    </message>
    <message>
        <source>結合前ファイル名リスト</source>
        <translation>Page files</translation>
    </message>
    <message>
        <source>結合後ファイル名リスト</source>
        <translation>Output files</translation>
    </message>
    <message>
        <source>結合</source>
        <translation>Join</translation>
    </message>
    <message>
        <source>どうも</source>
        <translation>Hello</translation>
    </message>
    <message>
        <source>元フォルダの選択</source>
        <translation>Select the folder of pages</translation>
    </message>
    <message>
        <source>先フォルダの選択</source>
        <translation>Select the output folder</translation>
    </message>
</context>
</TS>
