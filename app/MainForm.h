// The main window TForm1: its controls at their design places, their anchoring, the event
// wiring and the handlers, which read controls, call the engine and write controls. Listing,
// naming and joining are the engine's (pages/, spreads/); no handler holds logic of its own.
#pragma once

#include <QCoreApplication>
#include <QWidget>
#include <atomic>
#include <exception>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "app/form_design.h"
#include "app/frame_fit.h"
#include "app/join_bridge.h"
#include "app/print_dialog.h"
#include "app/services.h"
#include "app/status_panels.h"
#include "image/formats.h"
#include "pages/name_plan.h"
#include "spreads/imposition.h"

class QCheckBox;
class QComboBox;
class QDropEvent;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;

namespace fv::app {

class SheetPreview;

class TForm1 : public QWidget {
    // The texts' context is "TForm1", whatever the namespace: the translation files name it so.
    Q_DECLARE_TR_FUNCTIONS(TForm1)

  public:
    explicit TForm1(QWidget* parent = nullptr);

    // Controls, named as the window's handlers know them.
    QLabel* Image1;
    QLabel* Label2;
    QLabel* Label_Version;
    QLineEdit* Edit_Moto;
    QPushButton* Button1;
    QLabel* Label3;
    QLineEdit* Edit_Saki;
    QPushButton* Button2;
    QCheckBox* Box_Name;
    QLineEdit* Edit_Name;
    QCheckBox* Box_Zero;
    QLineEdit* Edit_Keta;
    QCheckBox* Box_Nodo;
    QLineEdit* Edit_Nodo;
    QLabel* Label7;
    QLabel* Label1;
    QComboBox* Cmb_Toji;
    QLabel* Label8;
    QComboBox* Cmb_Opt;
    QLabel* Image2;
    QWidget* Panel1;
    QLabel* Label4;
    QLabel* Label6;
    QLabel* Label5;
    QListWidget* List_B;
    QListWidget* List_A;
    QPushButton* Button3;
    // The booklet's page, for a format that holds the whole book.
    QLabel* Label9;
    QComboBox* Cmb_Yoshi;    // the paper
    QComboBox* Cmb_Kaizodo;  // the resolution
    QCheckBox* Box_Awase;    // fit to the paper
    QCheckBox* Box_Tombo;    // crop and fold marks
    QLabel* Label_Size;      // what the booklet's pages will be
    // The side of the sheet selected in List_A, over Image2.
    SheetPreview* Image_Preview;
    StatusPanels* StatusBar1;
    QProgressBar* ProgressBar1;

    // The boxes and the picker behind ShowMessage, the default error display and the browse
    // buttons. A test replaces them to capture texts instead of opening modal windows.
    std::function<void(const QString&)> messageBox;
    // Buttons the next ShowMessage box offers beside OK: set for the closing box after a run,
    // empty otherwise. A test that replaces messageBox finds them here.
    std::vector<BoxButton> closingButtons;
    std::function<void(const QString&)> errorBox;
    // The picker opens at `startFolder`, the text of the box it fills, when that is a folder.
    std::function<std::optional<QString>(const QString& instruction, const QString& startFolder)>
        folderPicker;
    // A box that asks a question with several answers: the index of the button chosen, or -1
    // when it was closed without one.
    std::function<int(const QString& text, const QStringList& buttons)> choiceBox;
    // The boxes of printing a booklet (print_dialog.h).
    PrintBoxes printBoxes;

    // Handlers.
    void FormCreate(QObject* Sender);
    void FormShow(QObject* Sender);
    void Button1Click(QObject* Sender);
    void Button2Click(QObject* Sender);
    void Panel1Resize(QObject* Sender);
    void Edit_MotoChange(QObject* Sender);
    void GetList_A(QObject* Sender);
    void Edit_NameExit(QObject* Sender);
    void Edit_KetaExit(QObject* Sender);
    void Edit_NodoExit(QObject* Sender);
    void Button3Click(QObject* Sender);

    // Every rule of which controls are enabled, for the controls' current values.
    void updateActions();
    // The booklet's size line, for the controls' current values; empty unless the format
    // holds the whole book.
    void updateSizeLine();
    QString sizeLine() const { return sizeLine_; }

    // Services the handlers use.
    void ShowMessage(const QString& text);
    void showErrorDisplay(const std::exception& error);
    // Refuses a value below 0, as the progress bar does. Otherwise the bar's range becomes
    // [0, maximum + 1]: the join run steps it once for every spread put in place, maximum + 1
    // times, and its position is the number of spreads in place, so the last one fills it.
    void setProgressMax(int maximum);
    // The window was asked to close while a long handler's work went on: the work is to stop.
    bool closing() const { return stopRequested_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    struct Placement {
        QWidget* control;
        QRect design;        // in the parent's design client area
        QSize parentDesign;  // the parent's design client size
        unsigned anchors;
    };

    void build();
    void wire();
    // Names the control and puts it at its row of the window's design, anchored as it says.
    void place(QWidget* control, std::string_view name);
    // The same for a static text, which grows to the right when its text needs more room.
    void placeText(QLabel* label, std::string_view name);
    // Tab goes through the controls in the design's order.
    void chainTabOrder();
    // What each control is for, shown when the pointer rests on it.
    void setToolTips();
    void buildBookletControls();
    // The controls a run reads, as they are now.
    JoinControls controlsOf() const;
    // The request of the controls as they are now, a stapled book's blank pages placed at `pad`;
    // throws as requestOf does.
    JoinRequest plannedRequest(Padding pad) const;
    // The spread a row of List_A names, in output order; nothing for the booklet's own row.
    std::optional<std::size_t> spreadOfRow(int row) const;
    // The side selected in List_A in the picture area, or the design's picture for none.
    void showPreview();
    // Box_Name, Edit_Name, Box_Zero, Edit_Keta; throws when the ticked digit text is not an
    // integer.
    Naming naming() const;
    void layoutControls();
    // The format of Cmb_Opt's current item.
    const ImageFormat& chosenFormat() const;
    // The spread names of the plan that List_A shows: its items, or for a format that holds
    // the whole book, its pages' items under the booklet's name, their indent taken off.
    std::vector<std::string> plannedNames() const;
    // Blank pages for a stapled book whose page count is not a multiple of four: where they go,
    // as the user answers; Padding::None when the book needs none, nothing when cancelled.
    std::optional<Padding> askPadding(std::size_t pageCount);
    // Runs a handler the way the event loop does: an error that escapes it goes to the
    // default error display, and the handler's remaining steps are skipped.
    void runHandler(const std::function<void()>& handler);
    // Runs a long handler's work off the user-interface thread with the window kept alive but
    // deaf to input. Closing the window meanwhile asks the work to stop (stopRequested_); the
    // window closes once the work has returned. False when other work was going on, and this
    // work was not run.
    bool runStoppable(const std::function<void()>& work);
    QMargins frameMargins() const;
    void fitFrame(QMargins frame);
    // A listing's failure while the source folder is typed, shown in the first status panel
    // instead of a box; a later listing gives the panel back its text.
    void showListingNote(const QString& text);
    // Hands a typing event to the box with typing_ set for the changes it makes.
    bool typeInto(QLineEdit* edit, QEvent* event);
    void dropListingNote();
    // A drag or drop of a path on a folder box: one path, taken as a copy or a link, a folder
    // into the box, a file answered with the box for a path that is no folder.
    void takePathDrop(QLineEdit* box, QDropEvent* drop);

  public:
    // The line that names a folder box below a message about it: "先フォルダ：/x/y", the box's
    // label and its text ("（空欄）" for none).
    static QString folderBoxLine(const QLabel* label, const QString& text);

  private:
    // Where the window is in its first showing: the frame may become known only once it is on
    // screen, and the first activation is the one chance to redo the frame-dependent sizes.
    enum class Opening { NotShown, AwaitingFrame, Done };

    std::vector<Placement> placements_;
    QMargins fittedFrame_;
    ClientSizes clientSizes_;
    Opening opening_ = Opening::NotShown;
    bool running_ = false;  // runStoppable's work goes on
    bool typing_ = false;   // Edit_Moto's text changes by a key typed into it, not as a whole
    QString listingNote_;   // the note in the first status panel, and the text it covers
    QString noteCovers_;
    QString sizeLine_;                        // the size line whole; the label may show it cut
    std::atomic<bool> stopRequested_{false};  // the window was closed while it went
};

}  // namespace fv::app
