/*
 * Supplies the frame's menus, shortcuts, tool-bar layout and command prompts as constant tables,
 * joined only by command id. Each table is built on the first call of its function and lives until
 * the program ends, so the references handed out stay valid and later calls cost nothing. Status
 * texts and tool tips are not stored apart: both are cut out of the one prompt of a command.
 * Tool-bar pictures come from Pictures and are matched to the buttons by position, so the two
 * orders have to agree.
 */
#include "FrameTables.h"

#include "Pictures.h"

#include "CommandIds.h"

#include <QHash>
#include <QPainter>
#include <QPixmap>

namespace FrameTables {

namespace {
// Takes grayed before checked, because more entries start grayed than checked; a checked item that
// is not grayed has to pass both, as the banner's does with "false, true".
MenuItem item(int id, const char *text, bool grayed = false, bool checked = false)
{
    // The members stand in the order of MenuItem, checked before grayed, the reverse of the
    // parameters. Both are bool, so a swap would compile unnoticed. The text arrives as a pointer,
    // which QStringLiteral cannot take, hence the conversion from UTF-8 at run time.
    return MenuItem{id, QString::fromUtf8(text), checked, grayed};
}

MenuItem separator()
{
    // The default id of 0 is what isSeparator() tests, so no real command may have the id 0.
    return MenuItem{};
}
} // namespace

const QList<Menu> &menus()
{
    // The shortcut after the tab is only text to display. The key that works comes from
    // accelerators(), and nothing here compares the two, so a changed shortcut has to be changed
    // in both tables.
    static const QList<Menu> table = {
        {QStringLiteral("файл"),
         {
             item(Cmd::FileOpen, "Открыть базу данных\tCtrl+O"),
             separator(),
             item(Cmd::Export, "Экспорт (*.txt)\tCtrl+E"),
             separator(),
             item(Cmd::PrintSetup, "Настройка принтера"),
             item(Cmd::PrintPreview, "Предварительный просмотр"),
             item(Cmd::Print, "Печать\tCtrl+P"),
             separator(),
             item(Cmd::AppExit, "Выход\tCtrl+Q"),
         }},
        {QStringLiteral("Правка"),
         {
             item(Cmd::Redo, "Вернуть\tCtrl+Y"),
             item(Cmd::Undo, "Отменить\tCtrl+Z"),
             separator(),
             item(Cmd::Cut, "Вырезать\tCtrl+X"),
             item(Cmd::Copy, "Копировать\tCtrl+C"),
             item(Cmd::Paste, "Вставить\tCtrl+V"),
             separator(),
             item(Cmd::SelectAll, "Выделить всё\tCtrl+A"),
         }},
        {QStringLiteral("Поиск"),
         {
             item(Cmd::Filter, "Фильтр\tAlt+F"),
             separator(),
             item(Cmd::Find, "Найти\tCtrl+F"),
             item(Cmd::FindNext, "Найти далее\tF3"),
         }},
        {QStringLiteral("Записи"),
         {
             item(Cmd::FirstRow, "Первая строка\tCtrl+Shift+F"),
             item(Cmd::PrevRow, "Предыдущая строка\tCtrl+Shift+P"),
             item(Cmd::NextRow, "Следующая строка\tCtrl+Shift+N"),
             item(Cmd::LastRow, "Последняя строка\tCtrl+Shift+L"),
             separator(),
             item(Cmd::ShowAll, "Показать все записи\tCtrl+R"),
             separator(),
             item(Cmd::AddRow, "Добавить одну строку\tCtrl++", true),
             item(Cmd::AddRows, "Добавить строки\tAlt+A", true),
             item(Cmd::DeleteRows, "Удалить строку(и)\tDelete", true),
         }},
        {QStringLiteral("Настройка"),
         {
             item(Cmd::Settings, "Настройка\tCtrl+T"),
             item(Cmd::Update, "Обновление\tCtrl+U"),
             separator(),
             item(Cmd::ViewToolbar, "Меню"),
             item(Cmd::ViewStatusBar, "Строка статуса"),
             item(Cmd::Banner, "Баннер", false, true),
         }},
        {QStringLiteral("Справка"),
         {
             item(Cmd::Help, "Помощь\tF1"),
             item(Cmd::HelpApp, "Приложение"),
             separator(),
             item(Cmd::AppAbout, "О программе..."),
         }},
    };
    return table;
}

// Several rows may name one command, but no key combination appears twice: a second row with the
// same keys would leave it unclear which command they mean. Some commands, such as FindPrevious
// and PrevPane, have a key here and no menu item.
const QList<Accelerator> &accelerators()
{
    using Qt::Key;
    constexpr auto Ctrl = Qt::ControlModifier;
    constexpr auto Alt = Qt::AltModifier;
    constexpr auto CtrlShift = Qt::ControlModifier | Qt::ShiftModifier;
    // Modifiers are part of the match: Delete alone deletes rows, while Ctrl+Shift+Delete cuts.
    // Key_Back, which undoes, is the "Back" key of some keyboards and not Backspace, which needs
    // Alt here to undo.
    static const QList<Accelerator> table = {
        // The plus-and-equals key: "=" unshifted; "+" where the keyboard layer reports
        // the shifted symbol (Ctrl+Shift+= arrives as Ctrl++ on X11 and Wayland).
        {QKeyCombination(Ctrl, Qt::Key_Equal), Cmd::AddRow},
        {QKeyCombination(Ctrl, Qt::Key_Plus), Cmd::AddRow},
        {QKeyCombination(Alt, Qt::Key_A), Cmd::AddRows},
        {QKeyCombination(Ctrl, Qt::Key_Q), Cmd::AppExit},
        {QKeyCombination(Qt::Key_Delete), Cmd::DeleteRows},
        {QKeyCombination(Ctrl, Qt::Key_Minus), Cmd::DeleteRows},
        {QKeyCombination(Ctrl, Qt::Key_C), Cmd::Copy},
        {QKeyCombination(Ctrl, Qt::Key_Insert), Cmd::Copy},
        {QKeyCombination(Ctrl, Qt::Key_X), Cmd::Cut},
        {QKeyCombination(CtrlShift, Qt::Key_Delete), Cmd::Cut},
        {QKeyCombination(Ctrl, Qt::Key_V), Cmd::Paste},
        {QKeyCombination(CtrlShift, Qt::Key_Insert), Cmd::Paste},
        {QKeyCombination(Ctrl, Qt::Key_Y), Cmd::Redo},
        // Beside the keys of the menu, the ones other programs taught the fingers.
        {QKeyCombination(CtrlShift, Qt::Key_Z), Cmd::Redo},
        {QKeyCombination(Ctrl, Qt::Key_Z), Cmd::Undo},
        {QKeyCombination(Alt, Qt::Key_Backspace), Cmd::Undo},
        {QKeyCombination(Qt::Key_Back), Cmd::Undo},
        {QKeyCombination(Ctrl, Qt::Key_E), Cmd::Export},
        {QKeyCombination(Ctrl, Qt::Key_O), Cmd::FileOpen},
        {QKeyCombination(Ctrl, Qt::Key_P), Cmd::Print},
        {QKeyCombination(Alt, Qt::Key_F), Cmd::Filter},
        {QKeyCombination(Qt::Key_F3), Cmd::FindNext},
        {QKeyCombination(Qt::ShiftModifier, Qt::Key_F3), Cmd::FindPrevious},
        {QKeyCombination(Ctrl, Qt::Key_F), Cmd::Find},
        {QKeyCombination(Ctrl, Qt::Key_A), Cmd::SelectAll},
        {QKeyCombination(CtrlShift, Qt::Key_F), Cmd::FirstRow},
        {QKeyCombination(CtrlShift, Qt::Key_P), Cmd::PrevRow},
        {QKeyCombination(CtrlShift, Qt::Key_N), Cmd::NextRow},
        {QKeyCombination(CtrlShift, Qt::Key_L), Cmd::LastRow},
        {QKeyCombination(Ctrl, Qt::Key_R), Cmd::ShowAll},
        {QKeyCombination(Ctrl, Qt::Key_T), Cmd::Settings},
        {QKeyCombination(Ctrl, Qt::Key_U), Cmd::Update},
        {QKeyCombination(Qt::Key_F1), Cmd::Help},
        {QKeyCombination(CtrlShift, Qt::Key_F6), Cmd::PrevPane},
    };
    return table;
}

const QList<MouseAccelerator> &mouseAccelerators()
{
    // The mouse's back button shows all records, unlike the keyboard's Back key, which is bound to
    // Undo.
    static const QList<MouseAccelerator> table = {
        {Qt::BackButton, Cmd::ShowAll},
    };
    return table;
}

const QList<int> &toolbarButtons()
{
    // The 18 ids that are not 0 must keep the order of the pictures and of the command list in
    // Pictures.cpp, and their number must equal ToolbarImageCount. The zeros take no picture: Cut
    // is at position 3 of this list but has picture 2, since one separator stands before it.
    // Moving a button means moving its picture and its command there as well.
    static const QList<int> table = {
        Cmd::Filter,
        Cmd::Find,
        0,
        Cmd::Cut,
        Cmd::Copy,
        Cmd::Paste,
        Cmd::Undo,
        Cmd::Redo,
        0,
        Cmd::Print,
        Cmd::PrintPreview,
        0,
        Cmd::FirstRow,
        Cmd::PrevRow,
        Cmd::NextRow,
        Cmd::LastRow,
        0,
        Cmd::DeleteRows,
        Cmd::AddRow,
        0,
        Cmd::ShowAll,
        0,
        Cmd::Update,
        0,
        Cmd::AppAbout,
    };
    return table;
}

// Returns the whole prompt with its line break still inside; statusPrompt() and toolTip() give the
// halves ready to show.
QString prompt(int id)
{
    // Three prompts, those of AddRows, ViewToolbar and ViewStatusBar, have no line break and so
    // give a status text but no tool tip.
    static const QHash<int, QString> table = {
        {Cmd::DeleteRows, QStringLiteral("Удаление выделенных строк\nУдалить строку(и)")},
        {Cmd::AddRow, QStringLiteral("Добавить пустую строку\nДобавление строки")},
        {Cmd::Filter, QStringLiteral("Отобрать записи\nФильтр")},
        {Cmd::Find, QStringLiteral("Поиск в таблице\nПоиск")},
        {Cmd::ShowAll, QStringLiteral("показать все записи\nвсе записи")},
        {Cmd::Settings, QStringLiteral("настроки программы\nнастройка")},
        {Cmd::Update, QStringLiteral("Обновить базу данных\nОбновление")},
        {Cmd::FindNext, QStringLiteral("продолжить поиск\nискать далее")},
        {Cmd::AddRows, QStringLiteral("добавить несколько пустых строк")},
        {Cmd::FirstRow, QStringLiteral("перейти к первой строке\nпервая строка")},
        {Cmd::LastRow, QStringLiteral("перейти к последней строке\nпоследняя строка")},
        {Cmd::NextRow, QStringLiteral("перейти к следующей строке\nследующая строка")},
        {Cmd::PrevRow, QStringLiteral("перейти к предыдущей строке\nпредыдущая строка")},
        {Cmd::Export, QStringLiteral("экспорт информации в текстовый файл\nЭкспорт БД")},
        {Cmd::FileOpen, QStringLiteral("Выбрать файл базы данных\nБаза данных")},
        {Cmd::PrintSetup, QStringLiteral("Сменить принтер и настройки печати\nУстановки печати")},
        {Cmd::Print, QStringLiteral("Вывод таблицы на печать\nПечать")},
        {Cmd::PrintPreview, QStringLiteral("Отобразить печатный вариант БД\nПросмотр печати")},
        {Cmd::Copy, QStringLiteral("Копировать текст в буфер обмена\nКопировать")},
        {Cmd::Cut, QStringLiteral("Вырезать текст и поместить в буфер обмена\nВырезать")},
        {Cmd::Paste, QStringLiteral("Вставить текст из буфера обмена\nВставить")},
        {Cmd::Undo, QStringLiteral("Отменить последнее изменение\nОтменить")},
        {Cmd::Redo, QStringLiteral("Вернуть последнее изменение\nВернуть")},
        {Cmd::AppAbout, QStringLiteral("О программе vantor ZARNE\nО программе")},
        {Cmd::AppExit, QStringLiteral("Выход из программы\nВыход")},
        {Cmd::ViewToolbar, QStringLiteral("Показать или убрать панель инструментов")},
        {Cmd::ViewStatusBar, QStringLiteral("Показать или убрать строку статуса")},
    };
    // An id without an entry, such as Banner or SelectAll, gives a null string, and both halves
    // are then empty too.
    return table.value(id);
}

QString statusPrompt(int id)
{
    const QString p = prompt(id);
    // Without a line break indexOf() gives -1, and left() returns the entire string for a negative
    // length. That is how the prompt of AddRows reaches the status bar whole.
    return p.left(p.indexOf(QLatin1Char('\n')));
}

QString toolTip(int id)
{
    const QString p = prompt(id);
    const qsizetype nl = p.indexOf(QLatin1Char('\n'));
    // The test for a missing line break is needed here: with -1, mid(nl + 1) would start at 0 and
    // repeat the status text as the tool tip. With "Поиск в таблице\nПоиск" the break is at 15, so
    // the tip is what follows from 16, "Поиск".
    return nl < 0 ? QString() : p.mid(nl + 1);
}

// The index counts pictures, not positions in toolbarButtons(), so a caller walking that list must
// not count the zeros. An index below 0 or from 18 up gives a null icon.
QIcon toolbarIcon(int index)
{
    return Pictures::toolbarIcon(index);
}

} // namespace FrameTables
