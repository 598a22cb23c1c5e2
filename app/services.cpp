// The toolkit services of the window. The boxes and the picker are modal and run their own
// loop; the text rules are plain functions so that they can be checked without a screen.
#include "app/services.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QStandardPaths>
#include <QTreeView>
#include <QUrl>
#include <QVBoxLayout>

namespace fv::app {
namespace {

constexpr char16_t kFullStop = u'.';
constexpr QSize kPickerSize{560, 480};  // the picker opens at this size; the user may resize it
constexpr int kPlacesWidth = 150;       // the side bar of places, beside the tree

// The part of a path after its last separator.
QString fileNameOf(const QString& path) {
#ifdef _WIN32
    const qsizetype cut = std::max(path.lastIndexOf(u'\\'), path.lastIndexOf(u'/'));
#else
    const qsizetype cut = path.lastIndexOf(u'/');
#endif
    return path.mid(cut + 1);
}

// A box that, once it knows its size, centres itself over its owner window, kept within the
// work area of the owner's screen: two windows' boxes open each over its own window.
class CentredMessageBox : public QMessageBox {
  public:
    using QMessageBox::QMessageBox;

  protected:
    void showEvent(QShowEvent* event) override {
        QMessageBox::showEvent(event);  // sizes the box to its text
        if (event->spontaneous()) return;
        centreOverOwner(this);
    }
};

// Runs a box modally over `owner`, captioned with the application title: OK (the default, and
// what Esc chooses) followed by `more`, the chosen one of which is run once the box has closed.
void runBox(QMessageBox::Icon icon, const QString& text, QWidget* owner,
            const std::vector<BoxButton>& more = {}) {
    CentredMessageBox box(icon, QCoreApplication::applicationName(), text, QMessageBox::Ok, owner);
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(QMessageBox::Ok);
    box.setEscapeButton(QMessageBox::Ok);
    QList<QPushButton*> buttons;
    for (const BoxButton& button : more)
        buttons << box.addButton(button.label, QMessageBox::ActionRole);
    box.exec();
    const auto chosen = buttons.indexOf(static_cast<QPushButton*>(box.clickedButton()));
    if (chosen >= 0) more[static_cast<std::size_t>(chosen)].run();
}

}  // namespace

void centreOverOwner(QWidget* box) {
    const QWidget* owner = box->parentWidget() ? box->parentWidget()->window() : nullptr;
    QScreen* screen = owner ? owner->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect area = screen->availableGeometry();
    const QRect over = owner ? owner->frameGeometry() : area;
    const QSize outer = box->frameGeometry().size();
    QPoint at = over.center() - QPoint(outer.width() / 2, outer.height() / 2);
    // Kept on the work area, its top left corner first.
    at.setX(std::max(area.left(), std::min(at.x(), area.right() + 1 - outer.width())));
    at.setY(std::max(area.top(), std::min(at.y(), area.bottom() + 1 - outer.height())));
    box->move(at);
}

QString applicationTitleFrom(const QString& executablePath) {
    QString name = fileNameOf(executablePath);
    const qsizetype dot = name.indexOf(u'.');
    if (dot >= 0) name.truncate(dot);
    if (name.isEmpty()) return name;
    // The first character stays as it is, whole (a surrogate pair counts as one character).
    const qsizetype first = name.at(0).isHighSurrogate() && name.size() > 1 ? 2 : 1;
    return name.left(first) + name.mid(first).toLower();
}

QString errorMessageOf(const std::exception& error) {
    QString text = QString::fromUtf8(error.what());
    try {
        std::rethrow_if_nested(error);
    } catch (const std::exception& inner) {
        const QString innerText = QString::fromUtf8(inner.what());
        if (!innerText.isEmpty()) text = innerText;
    } catch (...) {
    }
    return text;
}

QString errorDisplayText(const QString& message) {
    // A low surrogate is above U+002E too, so the last code unit decides for any character.
    if (!message.isEmpty() && message.back().unicode() > kFullStop) return message + u'.';
    return message;
}

QIcon programIcon() {
    QIcon icon;
    for (const int size : {16, 32, 48, 256})
        icon.addFile(QStringLiteral(":/folivane/icon-%1.png").arg(size), QSize(size, size));
    return icon;
}

void showMessageBox(const QString& text, QWidget* mainWindow, const std::vector<BoxButton>& more) {
    runBox(QMessageBox::NoIcon, text, mainWindow, more);
}

int showChoiceBox(const QString& text, const QStringList& buttons, QWidget* mainWindow) {
    CentredMessageBox box(QMessageBox::NoIcon, QCoreApplication::applicationName(), text,
                          QMessageBox::NoButton, mainWindow);
    box.setTextFormat(Qt::PlainText);
    QList<QPushButton*> answers;
    for (const QString& label : buttons) answers << box.addButton(label, QMessageBox::AcceptRole);
    if (answers.isEmpty()) return -1;
    box.setDefaultButton(answers.front());
    box.setEscapeButton(answers.back());
    box.exec();
    return static_cast<int>(answers.indexOf(static_cast<QPushButton*>(box.clickedButton())));
}

void showErrorBox(const QString& text) {
    runBox(QMessageBox::Critical, text, QApplication::activeWindow());
}

QString pickerStartFolder(const QString& boxText) {
    const QFileInfo folder(boxText);
    if (!boxText.trimmed().isEmpty() && folder.isDir())
        return folderPathText(folder.absoluteFilePath());
    return QDir::homePath();
}

namespace {

// The side bar's places: the home, the places the desktop names where they are folders of their
// own, and the root; each shown under the name the desktop gives it.
QList<QPair<QString, QString>> pickerPlaces() {
    QList<QPair<QString, QString>> places;
    const auto add = [&](const QString& name, const QString& path) {
        if (path.isEmpty() || !QFileInfo(path).isDir()) return;
        for (const auto& place : places)
            if (QDir(place.second) == QDir(path)) return;
        places.append({name, QDir::cleanPath(path)});
    };
    for (const QStandardPaths::StandardLocation location :
         {QStandardPaths::HomeLocation, QStandardPaths::DesktopLocation,
          QStandardPaths::DocumentsLocation, QStandardPaths::PicturesLocation,
          QStandardPaths::DownloadLocation})
        add(QStandardPaths::displayName(location), QStandardPaths::writableLocation(location));
    add(QDir::rootPath(), QDir::rootPath());
    return places;
}

}  // namespace

std::optional<QString> pickFolder(const QString& instruction, QWidget* mainWindow,
                                  const QString& startFolder) {
    QDialog dialog;  // no parent window: modal over the whole application
    dialog.setWindowModality(Qt::ApplicationModal);
    auto* layout = new QVBoxLayout(&dialog);
    auto* label = new QLabel(instruction, &dialog);
    label->setTextFormat(Qt::PlainText);
    layout->addWidget(label);

    QFileSystemModel model;
    model.setFilter(QDir::AllDirs | QDir::Drives | QDir::NoDotAndDotDot);
    model.setReadOnly(true);
    model.setRootPath(QString());
    auto* places = new QListWidget(&dialog);
    places->setObjectName(QStringLiteral("places"));
    places->setMaximumWidth(kPlacesWidth);
    for (const auto& [name, path] : pickerPlaces()) {
        auto* item = new QListWidgetItem(name, places);
        item->setData(Qt::UserRole, path);
        item->setToolTip(QDir::toNativeSeparators(path));
    }
    auto* tree = new QTreeView(&dialog);
    tree->setModel(&model);
    tree->setHeaderHidden(true);
    for (int column = 1; column < model.columnCount(); ++column) tree->hideColumn(column);
    tree->setSelectionMode(QAbstractItemView::SingleSelection);
    auto* row = new QHBoxLayout;
    row->addWidget(places);
    row->addWidget(tree, 1);
    layout->addLayout(row);

    // Opened at a folder: its parents expanded, it in view at the top, not selected. The model
    // lists folders as it gets to them, so the view is scrolled again as each one arrives.
    const auto openAt = [&](const QString& folder) {
        const QModelIndex index = model.index(folder);
        for (QModelIndex parent = index; parent.isValid(); parent = parent.parent())
            tree->expand(parent);
        tree->scrollTo(index, QAbstractItemView::PositionAtTop);
    };
    const QString start = pickerStartFolder(startFolder);
    openAt(start);
    QObject::connect(&model, &QFileSystemModel::directoryLoaded, &dialog,
                     [&](const QString& loaded) {
                         if (start.startsWith(loaded)) openAt(start);
                     });
    // A place picks its folder, as a click in the tree would.
    QObject::connect(places, &QListWidget::itemClicked, &dialog, [&](QListWidgetItem* item) {
        const QString path = item->data(Qt::UserRole).toString();
        openAt(path);
        tree->selectionModel()->setCurrentIndex(model.index(path),
                                                QItemSelectionModel::ClearAndSelect);
    });

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
    ok->setEnabled(false);
    layout->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    // The selection, not the current item: the tree makes its first item current, unselected,
    // when it takes the focus, and that is no choice of the user's.
    const auto chosenFolder = [&]() -> std::optional<QModelIndex> {
        const QModelIndexList selected = tree->selectionModel()->selectedIndexes();
        if (selected.isEmpty() || !model.isDir(selected.front())) return std::nullopt;
        return selected.front();
    };
    QObject::connect(tree->selectionModel(), &QItemSelectionModel::selectionChanged, &dialog,
                     [&] { ok->setEnabled(chosenFolder().has_value()); });

    // Centred over the whole area of the screen that shows the main window.
    QScreen* screen = mainWindow ? mainWindow->screen() : QGuiApplication::primaryScreen();
    dialog.resize(kPickerSize);
    if (screen)
        dialog.move(screen->geometry().center() -
                    QPoint(kPickerSize.width() / 2, kPickerSize.height() / 2));
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    const std::optional<QModelIndex> chosen = chosenFolder();
    if (!chosen) return std::nullopt;
    return folderPathText(model.filePath(*chosen));
}

QString folderPathText(const QString& path) {
    return QDir::toNativeSeparators(QDir::cleanPath(path));
}

std::optional<QString> droppedPath(const QMimeData* data) {
    if (!data || !data->hasUrls()) return std::nullopt;
    const QList<QUrl> urls = data->urls();
    if (urls.size() != 1 || !urls.front().isLocalFile()) return std::nullopt;
    return urls.front().toLocalFile();
}

std::optional<Qt::DropAction> pathDropAction(Qt::DropActions possible, Qt::DropAction proposed) {
    if ((proposed == Qt::CopyAction || proposed == Qt::LinkAction) && (possible & proposed))
        return proposed;
    for (const Qt::DropAction action : {Qt::CopyAction, Qt::LinkAction})
        if (possible & action) return action;
    return std::nullopt;
}

}  // namespace fv::app
