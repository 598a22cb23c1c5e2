// The toolkit services of the window. The boxes and the picker are modal and run their own
// loop; the text rules are plain functions so that they can be checked without a screen.
#include "app/services.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QTreeView>
#include <QUrl>
#include <QVBoxLayout>

namespace fv::app {
namespace {

constexpr char16_t kFullStop = u'.';
constexpr QSize kPickerSize{420, 480};  // the picker opens at this size; the user may resize it

// The part of a path after its last separator.
QString fileNameOf(const QString& path) {
#ifdef _WIN32
    const qsizetype cut = std::max(path.lastIndexOf(u'\\'), path.lastIndexOf(u'/'));
#else
    const qsizetype cut = path.lastIndexOf(u'/');
#endif
    return path.mid(cut + 1);
}

// A box that, once it knows its size, centres itself on a screen's work area instead of on its
// owner.
class CentredMessageBox : public QMessageBox {
  public:
    using QMessageBox::QMessageBox;

    QScreen* centreOn = nullptr;

  protected:
    void showEvent(QShowEvent* event) override {
        QMessageBox::showEvent(event);  // sizes the box to its text
        if (!centreOn || event->spontaneous()) return;
        const QRect area = centreOn->availableGeometry();
        const QSize outer = frameGeometry().size();
        move(area.x() + (area.width() - outer.width()) / 2,
             area.y() + (area.height() - outer.height()) / 2);
    }
};

// Runs a box modally over `owner`, captioned with the application title; centred on `screen`'s
// work area when there is one, otherwise as the toolkit places it.
void runBox(QMessageBox::Icon icon, const QString& text, QWidget* owner,
            QScreen* screen = nullptr) {
    CentredMessageBox box(icon, QCoreApplication::applicationName(), text, QMessageBox::Ok, owner);
    box.centreOn = screen;
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(QMessageBox::Ok);
    box.setEscapeButton(QMessageBox::Ok);
    box.exec();
}

}  // namespace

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
    QScreen* screen = mainWindow ? mainWindow->screen() : QGuiApplication::primaryScreen();
    if (more.empty()) {
        runBox(QMessageBox::NoIcon, text, mainWindow, screen);
        return;
    }
    CentredMessageBox box(QMessageBox::NoIcon, QCoreApplication::applicationName(), text,
                          QMessageBox::Ok, mainWindow);
    box.centreOn = screen;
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

int showChoiceBox(const QString& text, const QStringList& buttons, QWidget* mainWindow) {
    CentredMessageBox box(QMessageBox::NoIcon, QCoreApplication::applicationName(), text,
                          QMessageBox::NoButton, mainWindow);
    box.centreOn = mainWindow ? mainWindow->screen() : QGuiApplication::primaryScreen();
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

std::optional<QString> pickFolder(const QString& instruction, QWidget* mainWindow) {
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
    auto* tree = new QTreeView(&dialog);
    tree->setModel(&model);
    tree->setHeaderHidden(true);
    for (int column = 1; column < model.columnCount(); ++column) tree->hideColumn(column);
    tree->setSelectionMode(QAbstractItemView::SingleSelection);
    tree->expand(model.index(QDir::rootPath()));  // opened, not selected
    layout->addWidget(tree);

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

std::optional<QString> droppedFolder(const QMimeData* data) {
    if (!data || !data->hasUrls()) return std::nullopt;
    const QList<QUrl> urls = data->urls();
    if (urls.size() != 1 || !urls.front().isLocalFile()) return std::nullopt;
    const QString path = urls.front().toLocalFile();
    if (!QFileInfo(path).isDir()) return std::nullopt;
    return folderPathText(path);
}

}  // namespace fv::app
