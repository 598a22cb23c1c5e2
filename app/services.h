// What the window asks of its toolkit beyond plain controls: the application title, ShowMessage,
// the default error display, the folder picker and folder drops. No control layout, no handler.
#pragma once

#include <QIcon>
#include <QString>
#include <QStringList>
#include <exception>
#include <functional>
#include <optional>
#include <vector>

class QMimeData;
class QWidget;

namespace fv::app {

// The title that captions every message box: the executable's file name after its last
// separator, cut before its first ".", every character after the first in lower case.
QString applicationTitleFrom(const QString& executablePath);

// What the default error display shows for an error: its message, or the inner error's
// message when it carries a non-empty one (std::nested_exception).
QString errorMessageOf(const std::exception& error);

// The error display's text rule: "." is appended when the text is not empty and its last
// character's code is above U+002E.
QString errorDisplayText(const QString& message);

// The program's icon (MAINICON): its 16, 32, 48 and 256 px pictures.
QIcon programIcon();

// A button a box offers beside OK, and what it does when it is chosen (after the box has
// closed).
struct BoxButton {
    QString label;
    std::function<void()> run;
};

// Moves a box (once it knows its size) so that it is centred over the window that owns it,
// within the work area of that window's screen.
void centreOverOwner(QWidget* box);

// ShowMessage's box: no icon, an OK button (the default, and what Esc chooses) followed by
// `more`, the text unchanged, captioned with the title, owned by the main window and centred
// over it.
void showMessageBox(const QString& text, QWidget* mainWindow,
                    const std::vector<BoxButton>& more = {});

// A question's box: no icon, one button per answer, the first the default, captioned with the
// title, owned by the main window and centred over it. The index of the
// button chosen; Esc and the close box choose the last.
int showChoiceBox(const QString& text, const QStringList& buttons, QWidget* mainWindow);

// The default error display's box: the stop icon, one OK button, owned by the active window and
// centred over it.
void showErrorBox(const QString& text);

// The folder picker: folders only, the instruction above the tree, nothing pre-selected, no
// new-folder button and no typed path; OK, and Enter with it, only while a folder is selected.
// It opens at `startFolder` (shown, its parents expanded), or at the user's home when that is
// no folder, with the home, the places the desktop names (desktop, documents, pictures,
// downloads) and the root in a side bar. The chosen folder, or nothing when cancelled.
std::optional<QString> pickFolder(const QString& instruction, QWidget* mainWindow,
                                  const QString& startFolder = QString());

// Where the picker opens for a box's text: the folder it names, or the user's home.
QString pickerStartFolder(const QString& boxText);

// A chosen folder's path as the folder boxes show it: the platform's separators, no trailing
// separator except for the root folder.
QString folderPathText(const QString& path);

// The path a drag carries when it carries exactly one local file or folder; nothing otherwise.
std::optional<QString> droppedPath(const QMimeData* data);

// How a drop of a path is taken: as a copy or a link, never as a move (a file manager may carry
// out a move by moving the user's folder). The proposed action when it is one of the two, else
// the first the source offers; nothing when it offers neither.
std::optional<Qt::DropAction> pathDropAction(Qt::DropActions possible, Qt::DropAction proposed);

}  // namespace fv::app
