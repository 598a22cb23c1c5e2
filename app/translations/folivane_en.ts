<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="ja">
<context>
    <name>BookletLine</name>
    <message>
        <source>選んだ解像度</source>
        <translation>chosen</translation>
    </message>
    <message>
        <source>%1 より</source>
        <translation>from %1</translation>
    </message>
    <message>
        <source>%1 に記録がないため</source>
        <translation>none stored in %1</translation>
    </message>
    <message>
        <source>見開き %1 が用紙より大きいため作れません：「用紙に合わせる」で縮小できます</source>
        <translation>Spread %1 is larger than the paper: “Fit to the paper” scales it down</translation>
    </message>
    <message>
        <source>ページが小さすぎてPDFにできません：解像度を下げてください</source>
        <translation>The pages are too small for PDF: choose a lower resolution</translation>
    </message>
    <message>
        <source>%1 x %2 mm%3、%4 dpi（%5）</source>
        <translation>%1 x %2 mm%3 at %4 dpi, %5</translation>
    </message>
    <message>
        <source>、縮小 %1 %</source>
        <translation>, fit %1 %</translation>
    </message>
    <message>
        <source>A3より大きいページ</source>
        <translation>pages larger than A3</translation>
    </message>
    <message>
        <source>%1 dpi 未満</source>
        <translation>under %1 dpi</translation>
    </message>
    <message>
        <source>：</source>
        <translation>: </translation>
    </message>
    <message>
        <source>、</source>
        <translation>, </translation>
    </message>
    <message>
        <source>見開き %1（%2 x %3 ピクセル、%4 dpi）は %5 x %6 mm、用紙%7は %8 x %9 mm です。
「用紙に合わせる」で縮小するか、大きい用紙を選んでください。</source>
        <translation>Spread %1 (%2 x %3 pixels at %4 dpi) is %5 x %6 mm; the paper%7 is %8 x %9 mm.
Tick “Fit to the paper” to scale the spreads down, or choose a larger paper.</translation>
    </message>
    <message>
        <source>縮小：%1 %</source>
        <translation>Fit: %1 %</translation>
    </message>
    <message>
        <source>トンボは描いていません：用紙の余白が %1 mm しかなく、%2 mm 必要です</source>
        <translation>No crop and fold marks: the paper leaves %1 mm beside the spreads and they need %2 mm</translation>
    </message>
</context>
<context>
    <name>PrintDialog</name>
    <message>
        <source>、</source>
        <translation>, </translation>
    </message>
    <message>
        <source>印刷...</source>
        <translation>Print...</translation>
    </message>
    <message>
        <source>印刷された用紙の束を短辺で裏返し、トレイに戻してください。</source>
        <translation>Turn the printed stack over on its short edge and put it back in the tray.</translation>
    </message>
    <message>
        <source>戻したら「続けて印刷」を押してください。各用紙の裏面を印刷します。</source>
        <translation>Once it is back, press “Print side b” to print the other side of every sheet.</translation>
    </message>
    <message>
        <source>続けて印刷</source>
        <translation>Print side b</translation>
    </message>
    <message>
        <source>中止</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>プリンター「%1」に送りました。</source>
        <translation>Sent to the printer “%1”.</translation>
    </message>
    <message>
        <source>印刷できませんでした: %1</source>
        <translation>Printing failed: %1</translation>
    </message>
    <message>
        <source>プリンターがありません。</source>
        <translation>There is no printer.</translation>
    </message>
    <message>
        <source>プリンター「%1」は停止しています: %2</source>
        <translation>The printer “%1” is stopped: %2</translation>
    </message>
    <message>
        <source>プリンター「%1」は印刷を受け付けていません: %2</source>
        <translation>The printer “%1” does not accept jobs: %2</translation>
    </message>
    <message>
        <source>ブックレットを印刷できません: %1</source>
        <translation>The booklet cannot be printed: %1</translation>
    </message>
    <message>
        <source>ブックレットのページ数（%1）が奇数なので、手動の両面印刷はできません。</source>
        <translation>The booklet has an odd number of pages (%1): a manual duplex prints both sides of every sheet.</translation>
    </message>
    <message>
        <source>ブックレットのページの大きさがそろっていません。用紙を指定して作り直してください。</source>
        <translation>The booklet’s pages differ in size: make it again on one paper.</translation>
    </message>
    <message>
        <source>用紙 %1 はプリンター「%2」の用紙（%3）にありません。このプリンターの用紙を指定して作り直してください。</source>
        <translation>The paper %1 is not one of the printer “%2” (%3): make the booklet again on one of its papers.</translation>
    </message>
    <message>
        <source>印刷</source>
        <translation>Print</translation>
    </message>
    <message>
        <source>（既定）</source>
        <translation> (default)</translation>
    </message>
    <message>
        <source>プリンター:</source>
        <translation>Printer:</translation>
    </message>
    <message>
        <source>部数:</source>
        <translation>Copies:</translation>
    </message>
    <message>
        <source>自動（プリンターが両面に印刷）</source>
        <translation>Automatic (the printer prints both sides)</translation>
    </message>
    <message>
        <source>手動（片面ずつ印刷し、間で束を裏返す）</source>
        <translation>Manual (one side at a time, the stack turned over between)</translation>
    </message>
    <message>
        <source>両面印刷:</source>
        <translation>Two-sided:</translation>
    </message>
    <message>
        <source>表を下にして重なる（多くのプリンター）</source>
        <translation>Face down (most printers)</translation>
    </message>
    <message>
        <source>表を上にして重なる</source>
        <translation>Face up</translation>
    </message>
    <message>
        <source>排紙:</source>
        <translation>Output:</translation>
    </message>
    <message>
        <source>用紙:</source>
        <translation>Paper:</translation>
    </message>
    <message>
        <source>キャンセル</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>%1。このプリンターの用紙にあり、拡大も縮小もせずに印刷します。</source>
        <translation>%1: a paper of this printer, printed without scaling.</translation>
    </message>
</context>
<context>
    <name>SheetPreview</name>
    <message>
        <source>白紙</source>
        <translation>blank</translation>
    </message>
</context>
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
    <message>
        <source>画像ファイルの枚数（%1枚）が4の倍数ではありません。
白紙ページを%2枚追加しますか？</source>
        <translation>The folder holds %1 pages, which is not a multiple of 4.
Add %2 blank pages?</translation>
    </message>
    <message>
        <source>最終ページの前に追加</source>
        <translation>Before the last page</translation>
    </message>
    <message>
        <source>最終ページの後に追加</source>
        <translation>After the last page</translation>
    </message>
    <message>
        <source>キャンセル</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>ファイルを表示</source>
        <translation>Show files</translation>
    </message>
    <message>
        <source>用紙</source>
        <translation>Paper</translation>
    </message>
    <message>
        <source>見開きのサイズ</source>
        <translation>Spread size</translation>
    </message>
    <message>
        <source>ページの解像度</source>
        <translation>from the pages</translation>
    </message>
    <message>
        <source>用紙に合わせる</source>
        <translation>Fit to the paper</translation>
    </message>
    <message>
        <source>トンボ</source>
        <translation>Crop and fold marks</translation>
    </message>
    <message>
        <source>PDFのページの大きさと解像度</source>
        <translation>The size and the resolution of the PDF&apos;s pages</translation>
    </message>
    <message>
        <source>ページ画像（PNG・JPEG・BMP）のあるフォルダ。入力、貼り付け、ドロップもできます</source>
        <translation>The folder that holds the page images (PNG, JPEG, BMP). Type, paste or drop a folder here</translation>
    </message>
    <message>
        <source>ページ画像のあるフォルダを選びます</source>
        <translation>Choose the folder of page images</translation>
    </message>
    <message>
        <source>見開きの画像ファイル、または冊子のPDFを書き出すフォルダ</source>
        <translation>The folder the spread images or the booklet PDF are written to</translation>
    </message>
    <message>
        <source>書き出すフォルダを選びます</source>
        <translation>Choose the output folder</translation>
    </message>
    <message>
        <source>すべての出力ファイル名の前に付ける文字</source>
        <translation>Text put in front of every output file name</translation>
    </message>
    <message>
        <source>用紙の番号をこの桁数までゼロで埋めます（0：用紙の枚数に合わせる）</source>
        <translation>Pads the sheet number with zeros to this many digits (0: as many as the sheet count needs)</translation>
    </message>
    <message>
        <source>見開きの2ページの間に入れる余白の幅（ピクセル）</source>
        <translation>Blank space between the two pages of a spread, in pixels</translation>
    </message>
    <message>
        <source>右綴じ：右から左へ読む本。用紙を1枚ずつ二つ折りにします</source>
        <translation>Right: a book read from right to left; each sheet is folded on its own</translation>
    </message>
    <message>
        <source>左綴じ：左から右へ読む本。用紙を1枚ずつ二つ折りにします</source>
        <translation>Left: a book read from left to right; each sheet is folded on its own</translation>
    </message>
    <message>
        <source>右・中綴じ：右から左へ読む本。全部の用紙を重ねて二つ折りにし、折り目をホチキスで留めます（家庭で作る冊子の定番）</source>
        <translation>Stapled (R): read from right to left; all sheets nested, folded together and stapled through the fold (the usual home booklet)</translation>
    </message>
    <message>
        <source>左・中綴じ：左から右へ読む本。全部の用紙を重ねて二つ折りにし、折り目をホチキスで留めます（家庭で作る冊子の定番）</source>
        <translation>Stapled (L): read from left to right; all sheets nested, folded together and stapled through the fold (the usual home booklet)</translation>
    </message>
    <message>
        <source>PNG・JPG・BMP：見開きごとに画像ファイルを1つ。PDF：全部の見開きを1つの冊子PDFに</source>
        <translation>PNG, JPG, BMP: one image file per spread. PDF: every spread in one booklet PDF</translation>
    </message>
    <message>
        <source>元フォルダのページ画像（ページ順）</source>
        <translation>The page images of the source folder, in page order</translation>
    </message>
    <message>
        <source>書き出すファイル（用紙の番号と表a・裏b）。選ぶと、その面を右上に表示します</source>
        <translation>The files to be written (sheet number, then a for the front, b for the back). Select one to see that side of the sheet above</translation>
    </message>
    <message>
        <source>選んだ面：左右のページと、そのファイル名。ダブルクリックで拡大します</source>
        <translation>The selected side of the sheet: its two pages and their file names. Double-click for a larger view</translation>
    </message>
    <message>
        <source>見開きを作って先フォルダに書き出します</source>
        <translation>Makes the spreads and writes them into the output folder</translation>
    </message>
    <message>
        <source>PDFのページの大きさ：見開きのサイズ、または見開きを中央に置く用紙</source>
        <translation>The PDF&apos;s page size: each spread&apos;s own size, or a paper with the spread centred on it</translation>
    </message>
    <message>
        <source>PDFの解像度：1ページ目のファイルに記録された解像度（なければ300 dpi）、または選んだ解像度</source>
        <translation>The PDF&apos;s resolution: the one stored in the first page&apos;s file (300 dpi where it stores none), or the one chosen</translation>
    </message>
    <message>
        <source>用紙より大きい見開きを、全部同じ倍率で用紙に収まるまで縮小します</source>
        <translation>Scales spreads larger than the paper down, all by one factor, until they fit</translation>
    </message>
    <message>
        <source>見開きの四隅にトリムマーク、折り目の上下に折りマークを描きます（余白がある場合）</source>
        <translation>Draws crop marks at the spread&apos;s corners and fold marks above and below the fold, where the margin has room</translation>
    </message>
    <message>
        <source>%1：%2</source>
        <translation>%1: %2</translation>
    </message>
    <message>
        <source>（空欄）</source>
        <translation>(empty)</translation>
    </message>
</context>
<context>
    <name>fv</name>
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
        <source>指定されたパスが長すぎます</source>
        <translation>The path is too long</translation>
    </message>
    <message>
        <source>パスに無効な文字が含まれています</source>
        <translation>The path holds characters that are not allowed</translation>
    </message>
    <message>
        <source>指定されたパスが見つかりません</source>
        <translation>The path was not found</translation>
    </message>
    <message>
        <source>&apos;%s&apos; は整数ではありません</source>
        <translation>&apos;%s&apos; is not an integer</translation>
    </message>
    <message>
        <source>プロパティ %s が範囲外です</source>
        <translation>Property %s is out of range</translation>
    </message>
    <message>
        <source>変換元フォルダにPNGファイルが存在しません</source>
        <translation>The source folder holds no page images</translation>
    </message>
    <message>
        <source>画像ファイルの枚数は4の倍数にしてください</source>
        <translation>The number of page images must be a multiple of 4</translation>
    </message>
    <message>
        <source>先フォルダは別の結合処理が使用中です</source>
        <translation>Another join is writing into the output folder</translation>
    </message>
    <message>
        <source>先フォルダに書き込めません</source>
        <translation>The output folder cannot be written to</translation>
    </message>
    <message>
        <source>先フォルダが元フォルダと同じです</source>
        <translation>The output folder is the source folder</translation>
    </message>
    <message>
        <source>固定ファイル名に使用できない文字が含まれています</source>
        <translation>The name prefix holds characters a file name cannot hold</translation>
    </message>
    <message>
        <source>&apos;%s&apos; は0以上の整数ではありません</source>
        <translation>&apos;%s&apos; is not an integer of 0 or more</translation>
    </message>
    <message>
        <source>%s には複数の画像が含まれています。1ファイルに1ページにしてください</source>
        <translation>%s holds more than one image: a page file holds one page</translation>
    </message>
    <message>
        <source>クリープはページの幅より小さくしてください</source>
        <translation>The creep must be narrower than the pages</translation>
    </message>
    <message>
        <source>一時ファイルに似たファイルを削除せずに残しました：%s</source>
        <translation>Files that look like unfinished output were left as they are: %s</translation>
    </message>
    <message>
        <source>見開きが用紙に収まりません</source>
        <translation>A spread is larger than the paper</translation>
    </message>
    <message>
        <source>画像が小さすぎてPDFのページにできません</source>
        <translation>The pages are too small for a PDF page</translation>
    </message>
    <message>
        <source>処理中</source>
        <translation>Busy</translation>
    </message>
    <message>
        <source>処理完了！</source>
        <translation>Done!</translation>
    </message>
    <message>
        <source>ファイル出力に失敗しました。</source>
        <translation>Writing the output failed.</translation>
    </message>
    <message>
        <source>完了しました</source>
        <translation>Completed</translation>
    </message>
</context>
</TS>
