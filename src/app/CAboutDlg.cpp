/*
 * Builds the program's about box, a dialog of fixed size, and composes the text shown in it. The
 * constructor creates and numbers the widgets, then calls OnInitDialog(), which takes the record
 * count and the thanks text from the session and fills the box. Only after that can the
 * constructor measure the text and size the edit field. The text is kept with "\r\n" breaks in
 * m_text and shown with "\n" in m_edit, and UpdateData() carries it between the two. OnCommand()
 * holds what the links and the button do, chosen by control number.
 */
#include "CAboutDlg.h"

#include "platform/DialogFlags.h"

#include "components/MakeStaticHyperlink.h"
#include "core/ProgramSession.h"
#include "platform/HelpViewer.h"
#include "platform/Profile.h"
#include "platform/ShellOpen.h"
#include "resources/AboutTexts.h"
#include "resources/Pictures.h"
#include "resources/Texts.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QTextDocument>
#include <QVBoxLayout>

namespace {

const QString Caption = AboutTexts::Caption;
const QString AuthorName = QStringLiteral("Tesmaro");

// The institution's full name in the genitive, over two lines.
const QString InstitutionName = AboutTexts::University;
// The one contributor thanked by name, in the dative.
const QString SpecialThanksTo = AboutTexts::SpecialThanks;

// Counted along the source text, not along the finished line, so skipped words and repeated spaces
// use up width too.
constexpr int LineWidth = 42;   // characters of the source text per line of the list
constexpr int LongestWord = 19; // longer words are left out of the list

// The header picture at the top left of a band as wide as the dialog; the band goes
// on with the colours of the picture's right edge.
class HeaderBand : public QWidget
{
public:
    // The minimum size is the picture's size in logical units, while the edge is cut in device
    // pixels: a picture 800 pixels wide at ratio 2 gives a minimum width of 400 and the edge from
    // column 799.
    HeaderBand(const QPixmap &picture, QWidget *parent) : QWidget(parent), m_picture(picture)
    {
        const QSize size = m_picture.deviceIndependentSize().toSize();
        setMinimumSize(size);
        // The height stays the picture's, so the edge column is stretched sideways only.
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        const int edge = int(m_picture.width()) - 1;
        m_edge = m_picture.copy(edge, 0, 1, m_picture.height());
        m_edge.setDevicePixelRatio(m_picture.devicePixelRatio());
    }
    // A plain widget has no size hint of its own, and the fixed height policy takes its height
    // from the hint.
    QSize sizeHint() const override { return minimumSize(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        // The minimum width set in the constructor is the picture's width, so the edge colours
        // start where the picture ends.
        const int w = minimumWidth();
        if (width() > w)
            p.drawPixmap(QRect(w, 0, width() - w, height()), m_edge);
        p.drawPixmap(0, 0, m_picture);
    }

private:
    QPixmap m_picture;
    QPixmap m_edge;
};

// The pixmap is made for the parent's pixel ratio, while the label's size comes from bitmapSize().
// The parent owns the label.
QLabel *pictureLabel(int id, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setPixmap(Pictures::bitmap(id, parent->devicePixelRatioF()));
    label->setFixedSize(Pictures::bitmapSize(id));
    return label;
}

} // namespace

CAboutDlg::CAboutDlg(ProgramSession &session, QWidget *parent) : QDialog(parent, DialogWindowFlags), m_session(session)
{
    setObjectName(QStringLiteral("aboutBox"));
    setWindowTitle(Caption);

    auto *header = new HeaderBand(Pictures::bitmap(HeaderPicture, devicePixelRatioF()), this);
    header->setObjectName(QStringLiteral("aboutHeader"));
    auto *side = pictureLabel(SidePicture, this);
    side->setObjectName(QStringLiteral("aboutPicture"));

    auto *group = new QGroupBox(QStringLiteral("vantor ZARNE"), this);
    // Both facts read as unknown until OnInitDialog() has filled them.
    m_version = new QLabel(Texts::Unknown, group);
    m_version->setObjectName(QStringLiteral("version"));
    ControlId::set(m_version, VersionLabel);
    m_records = new QLabel(Texts::Unknown, group);
    m_records->setObjectName(QStringLiteral("recordCount"));
    ControlId::set(m_records, RecordCountLabel);
    auto *facts = new QGridLayout(group);
    facts->addWidget(new QLabel(AboutTexts::VersionLabel, group), 0, 0);
    facts->addWidget(m_version, 0, 1);
    facts->addWidget(new QLabel(AboutTexts::RecordsLabel, group), 1, 0);
    facts->addWidget(m_records, 1, 1);
    facts->setColumnStretch(1, 1);

    // The credit over two lines; the author's name in the first is a link.
    auto *creditFirst = new QLabel(AboutTexts::AuthorLabel, this);
    creditFirst->setObjectName(QStringLiteral("credit"));
    auto *author = new QLabel(AuthorName, this);
    author->setObjectName(QStringLiteral("authorLink"));
    ControlId::set(author, AuthorLink);
    auto *creditSecond = new QLabel(AboutTexts::Copyright, this);
    auto *creditLine = new QHBoxLayout;
    // One space's width between the two labels makes them read as a single line.
    creditLine->setSpacing(creditFirst->fontMetrics().horizontalAdvance(QLatin1Char(' ')));
    creditLine->addWidget(creditFirst);
    creditLine->addWidget(author);
    creditLine->addStretch(1);

    m_edit = new QPlainTextEdit(this);
    m_edit->setObjectName(QStringLiteral("aboutText"));
    ControlId::set(m_edit, TextEdit);
    m_edit->setReadOnly(true);
    m_edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Always shown, so that its width can be counted in when the field is sized below.
    m_edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_edit->setLineWrapMode(QPlainTextEdit::WidgetWidth);

    auto *site = new QLabel(Profile::authorSiteAddress(), this);
    site->setObjectName(QStringLiteral("siteLink"));
    // OnInitDialog() refers to the two links by these numbers, so they must be set before it is
    // called.
    ControlId::set(site, SiteLink);
    auto *close = new QPushButton(Texts::CloseButton, this);
    close->setObjectName(QStringLiteral("closeButton"));
    ControlId::set(close, CloseButton);
    close->setDefault(true);
    connect(close, &QPushButton::clicked, this, [this] { OnCommand(CloseButton); });

    auto *credit = new QVBoxLayout;
    credit->setSpacing(1);
    credit->addLayout(creditLine);
    credit->addWidget(creditSecond);
    auto *right = new QVBoxLayout;
    right->addWidget(group);
    right->addLayout(credit);
    auto *middle = new QHBoxLayout;
    middle->addWidget(side, 0, Qt::AlignTop);
    middle->addSpacing(6);
    middle->addLayout(right, 1);

    auto *bottom = new QHBoxLayout;
    bottom->addWidget(site, 0, Qt::AlignVCenter);
    bottom->addStretch(1);
    bottom->addWidget(close);

    auto *body = new QVBoxLayout;
    // The margins belong to this inner layout; the outer one has none, so that the header reaches
    // the dialog's edges.
    const int margin = style()->pixelMetric(QStyle::PM_LayoutLeftMargin);
    body->setContentsMargins(margin, margin, margin, margin);
    body->setSpacing(style()->pixelMetric(QStyle::PM_LayoutVerticalSpacing));
    body->addLayout(middle);
    body->addWidget(m_edit, 1);
    body->addLayout(bottom);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(header);
    layout->addLayout(body);
    // The dialog follows its layout's size hint and cannot be resized by the user. The minimum
    // sizes given to m_edit further down therefore still change the dialog's size.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // Needs all widgets in place, and must come before the measuring below, which reads the m_text
    // it sets.
    OnInitDialog();

    // Room for the text's longest line, so that its lines break where the text
    // breaks them.
    int widest = 0;
    const QFontMetrics fm = m_edit->fontMetrics();
    for (const QString &line : m_text.split(QStringLiteral("\r\n")))
        widest = qMax(widest, fm.horizontalAdvance(line));
    // What the field needs besides the text: frame and document margin on both sides, the scroll
    // bar, and one average character to spare.
    const int chrome = 2 * m_edit->frameWidth() + 2 * int(m_edit->document()->documentMargin())
                       + style()->pixelMetric(QStyle::PM_ScrollBarExtent) + fm.averageCharWidth();
    // At least as wide as the header picture less both margins: a picture of 500 with margins of 9
    // gives 482.
    m_edit->setMinimumWidth(qMax(Pictures::bitmapSize(HeaderPicture).width() - 2 * margin, widest + chrome));
    // Ten lines are visible; the rest is reached with the scroll bar.
    m_edit->setMinimumHeight(fm.lineSpacing() * 10 + 2 * m_edit->frameWidth());
}

CAboutDlg::~CAboutDlg() = default;

void CAboutDlg::OnInitDialog()
{
    MakeStaticHyperlink(this, SiteLink);
    MakeStaticHyperlink(this, AuthorLink);

    const ProgramSession &st = m_session;
    // Two decimals in all cases, so 3.1 is shown as 3.10.
    m_version->setText(QString::asprintf("%.2f", ProgramVersion));
    // A negative count is treated like a database that is not ready, and the label says unknown.
    if (st.databaseReady() && st.totalRecordCount() >= 0)
        m_records->setText(QString::number(st.totalRecordCount()));
    else
        m_records->setText(Texts::Unknown);

    // m_text has to be set first, as UpdateData(false) copies it into the box.
    m_text = AboutText(st.thanksText());
    UpdateData(false);
}

// True reads the box into m_text, false writes m_text to the box. Writing works on a copy, because
// replace() changes the string it is called on.
void CAboutDlg::UpdateData(bool saveAndValidate)
{
    // The box shows the text's lines; the member keeps its "\r\n" breaks.
    if (saveAndValidate)
        m_text = m_edit->toPlainText().replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    else
        m_edit->setPlainText(QString(m_text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
}

// Joins the fixed texts and the list of contributors with "\r\n" breaks. With an empty thanksText
// it ends after the line of special thanks.
QString CAboutDlg::AboutText(const QString &thanksText)
{
    QString text = AboutTexts::TitleStart + QStringLiteral("\r\n") + InstitutionName;
    text += AboutTexts::TitleEnd;
    text += AboutTexts::NoWarranty;
    text += AboutTexts::ThanksIntro + SpecialThanksTo + QStringLiteral("\r\n");
    text += ContributorList(thanksText);
    return text;
}

// Splits thanksText at spaces and sets it again in lines, with the breaks chosen by each word's
// place in the source. An empty text gives an empty list, without even the introduction.
QString CAboutDlg::ContributorList(const QString &thanksText)
{
    if (thanksText.isEmpty())
        return QString();
    QString list = AboutTexts::ContributorsIntro;
    const qsizetype n = thanksText.size();
    int line = 0;
    qsizetype i = 0;
    for (;;) {
        while (i < n && thanksText.at(i) == QLatin1Char(' '))
            ++i;
        // Spaces at the end of the text lead here, so they do not add an empty word.
        if (i >= n)
            break;
        const qsizetype start = i;
        while (i < n && thanksText.at(i) != QLatin1Char(' '))
            ++i;
        // Just past the separator that follows the word.
        const qsizetype p = i + 1;
        if (p - qsizetype(LineWidth) * line >= 0) {
            list += QStringLiteral("\r\n");
            ++line;
        } else {
            list += QLatin1Char(' ');
        }
        // A word of 19 characters is kept and one of 20 left out, but its space or line break is
        // already in the list.
        if (i - start <= LongestWord)
            list += thanksText.mid(start, i - start);
    }
    list += QLatin1Char(' ');
    return list;
}

// Returns true for the three numbers handled here and false for others.
bool CAboutDlg::OnCommand(int id)
{
    switch (id) {
    // The label shows authorSiteAddress(), while the click opens referralAddress().
    case SiteLink: ShellOpen::open(Profile::referralAddress()); return true;
    case AuthorLink: HelpViewer::showTopic(AuthorHelpTopic, this); return true;
    case CloseButton:
        // The field is read-only, so this brings back the text that was shown, with its "\r\n"
        // breaks.
        UpdateData(true);
        accept();
        return true;
    default: return false;
    }
}
