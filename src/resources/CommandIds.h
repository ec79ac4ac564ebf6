#pragma once

// Command, control and resource numbers. Every command is dispatched by its number
// (OnCommand(id)); the numbers are the program's fixed resource identifiers.
namespace Cmd {
enum : int {
    // framework commands
    FileOpen = 57601,
    PrintSetup = 57606,
    Print = 57607,
    PrintDirect = 57608,
    PrintPreview = 57609,
    Copy = 57634,
    Cut = 57635,
    Paste = 57637,
    Undo = 57643,
    Redo = 57644,
    AppAbout = 57664,
    AppExit = 57665,
    Help = 57670,
    PrevPane = 57681,
    ViewToolbar = 59392,
    ViewStatusBar = 59393,

    // program commands
    DeleteRows = 32772,
    AddRow = 32773,
    Filter = 32775,
    Find = 32776,
    ShowAll = 32811,
    FindInTable = 32812,
    Settings = 32814,
    FilterShow = 32816,
    Update = 32817,
    FindNext = 32818,
    AddRows = 32827,
    FirstRow = 32839,
    LastRow = 32840,
    NextRow = 32841,
    PrevRow = 32842,
    Banner = 32849,
    Export = 32870,
    SelectAll = 32880,
    HelpApp = 32884,

    // view-internal commands
    SelectContextRow = 1025,
    QuickSearchEnter = 1026,
    DeleteContextRow = 1027,
    DefaultWidths = 1028,
    // Shift+F3: find-next in the other direction, for this search only.
    FindPrevious = 1029,
};
}

// Control identifiers of the main view's form and of the dialogs.
namespace Ctl {
enum : int {
    QuickSearch = 1024,
    RecordCount = 1039,
    Progress = 1055,
    BlankCounter = 1038,
    Banner = 1035,
    Grid = 22292,
};
}

// Timer of the main view.
inline constexpr int ViewTimerId = 107;
inline constexpr int ViewTimerPeriodMs = 500;
