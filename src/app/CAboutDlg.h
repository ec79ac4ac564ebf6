#pragma once

#include "platform/CommandTarget.h"

#include <QDialog>
#include <QString>

class ProgramSession;

class QLabel;
class QPlainTextEdit;

// The about box: the program's version, the number of records, the disclaimer and
// the people who helped, the last taken from the loaded database. The author's
// name and the site address are links.
class CAboutDlg : public QDialog, public CommandTarget
{
    Q_OBJECT
public:
    enum { IDD = 108 };
    enum Control {
        CloseButton = 1,
        TextEdit = 1017,
        SiteLink = 1034,
        RecordCountLabel = 1036,
        VersionLabel = 1058,
        AuthorLink = 1059,
    };
    static constexpr int HeaderPicture = 163;
    static constexpr int SidePicture = 175;
    static constexpr int AuthorHelpTopic = 103;

    explicit CAboutDlg(ProgramSession &session, QWidget *parent = nullptr);
    ~CAboutDlg() override;

    bool OnCommand(int id) override;

    // The text of the read-only box, lines separated by "\r\n".
    QString text() const { return m_text; }

    // The whole text of the box for a THANKS text of the database.
    static QString AboutText(const QString &thanksText);
    // The list of contributors: from the second line on, a new line before each
    // word whose end reaches the next multiple of 42 characters of the source; words
    // of 20 characters or more are left out, their separator kept.
    static QString ContributorList(const QString &thanksText);

private:
    void OnInitDialog();
    void UpdateData(bool saveAndValidate);

    ProgramSession &m_session;
    QString m_text;
    QPlainTextEdit *m_edit = nullptr;
    QLabel *m_version = nullptr;
    QLabel *m_records = nullptr;
};
