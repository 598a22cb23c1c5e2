// The window's bridge to the engine's join run: the values of its controls become a typed
// JoinRequest, and the run's typed events and result become the window's steps (busy cursor,
// progress bar, status panels, closing messages). The form keeps its controls and handlers;
// every rule of how the window shows a run is here.
#pragma once

#include <QString>
#include <QStringList>
#include <string>
#include <vector>

#include "app/services.h"
#include "spreads/join_events.h"
#include "spreads/join_request.h"
#include "spreads/join_result.h"
#include "spreads/paper.h"

namespace fv::app {

class TForm1;

// The controls Button3Click reads, as the window holds them.
struct JoinControls {
    std::vector<std::string> pages;  // List_B
    std::vector<std::string> names;  // List_A
    std::string sourceFolder;        // Edit_Moto
    std::string destFolder;          // Edit_Saki
    bool gutterTicked = false;       // Box_Nodo
    std::string gutterText;          // Edit_Nodo
    int bindingIndex = 0;            // Cmb_Toji
    int formatIndex = 0;             // Cmb_Opt, whose items are the format table's rows
    bool prefixTicked = false;       // Box_Name
    std::string prefixText;          // Edit_Name
    Padding pad = Padding::None;     // a stapled book's blank pages, as the user placed them
    // The booklet's page, read only for a format that holds the whole book.
    int paperIndex = 0;        // Cmb_Yoshi: 0 the spread's own size, then offeredPapers()
    bool fitTicked = false;    // Box_Awase
    bool marksTicked = false;  // Box_Tombo
    int dpiIndex = 0;          // Cmb_Kaizodo: 0 from the pages, then kOfferedDpis
};

// The papers Cmb_Yoshi offers after "見開きのサイズ": A4 first, the home printer's paper, then
// every other named paper in the paper table's order.
std::vector<const NamedPaper*> offeredPapers();
// A paper's item: its name, with its standard where the name leaves it open ("B5 (JIS)").
QString paperLabel(const NamedPaper& paper);
// The paper of Cmb_Yoshi's item; null for the spread's own size (item 0) or any other index.
const NamedPaper* paperOfItem(int index);
// Cmb_Kaizodo's resolutions after "from the pages" (0).
inline constexpr int kOfferedDpis[] = {300, 350, 400, 600, 1200};
int dpiOfItem(int index);

// Cmb_Toji's items are the layout table's binding items (spreads/layout.h), translated: 0 "右綴じ",
// 1 "左綴じ", then their stapled forms, 2 "右・中綴じ" and 3 "左・中綴じ", every sheet nested in
// one signature. Any other index binds on the left, every sheet on its own.
QStringList bindingItemTexts();
Binding bindingOfItem(int index);
Layout layoutOfItem(int index);
// Cmb_Opt's items are the output formats of the format table, in its order.
const ImageFormat& formatOfItem(int index);

// The request of the controls: the gutter text through the integer conversion when its box is
// ticked, which throws Failure(NotAnInteger) as the window's conversion does, and
// Failure(OutOfRange) for a negative gutter. The paper and the resolution go into it only for a
// format that holds the whole book.
JoinRequest requestOf(const JoinControls& controls);

// The run as the window shows it. Each event comes from the run's thread and is carried out on
// the user-interface thread; finish() runs there once the run has returned.
class WindowJoin : public JoinEvents {
  public:
    WindowJoin(TForm1& form, const JoinRequest& request) : form_(form), request_(request) {}

    // A message naming the look-alike files left in the destination folder.
    void leftoversKept(const std::vector<std::string>& names) override;
    // The hourglass, the progress bar at 0 with its maximum (refused below 0, which ends the
    // run: the cursor is set back and the error goes on to the error display), shown.
    void runStarted(std::size_t spreads) override;
    // "処理中" in the status bar, painted at once.
    void spreadStarted(std::size_t k, const std::string& name) override;
    // One step of the bar, and the spread's name in the status bar: with spreads made ahead,
    // the one in place is what the bar counts, not the one begun last.
    void spreadInPlace(std::size_t k, const std::string& name) override;
    // Kept for the closing message, which names such pages below its text.
    void damagedPage(const std::string& spread, const std::string& file,
                     const std::string& what) override;
    // The window is being closed.
    bool stopRequested() override;
    // The booklet the run makes, which the closing box offers to show and to print; its fit
    // factor in the status bar, and marks the paper has no room for in the closing box.
    void bookletStarted(const BookletStart& booklet) override;

    // The run's end: its refusal or failure message, then the closing steps ("処理完了！", the
    // default cursor, "完了しました" over the bar as the run left it, full when every spread is
    // in place; the bar hidden once the box is closed). A run stopped by closing the window
    // ends without messages.
    void finish(const JoinResult& result);

  private:
    void showMessage(const QString& text);
    // "完了しました" with its notes, and beside OK "Show files" and, once the booklet is made,
    // "印刷...".
    void closingMessage(const JoinResult& result, const QString& text);
    // A refusal about a folder box names the box on a line of its own: "\n先フォルダ：/x/y";
    // empty for any other refusal.
    QString folderBoxNote(Refusal what) const;
    // The closing message: `text`, then one line for each damaged page the run made.
    QString withDamagedPages(const QString& text) const;
    // The closing box's "Show files": the booklet of a completed run, or the destination folder
    // where spread files were written, opened by the desktop. Nothing where there is nothing to
    // show.
    std::vector<BoxButton> showFilesButton(const JoinResult& result) const;

    TForm1& form_;
    const JoinRequest& request_;
    std::string booklet_;               // the booklet's path, once it is started
    QString fit_;                       // "Fit: 81.6 %" for a booklet fitted to its paper
    QStringList closingNotes_;          // lines below the closing box's text
    std::vector<std::string> damaged_;  // "file (spread): what", in the order the run met them
};

}  // namespace fv::app
