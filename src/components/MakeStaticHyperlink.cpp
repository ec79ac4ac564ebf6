#include "MakeStaticHyperlink.h"

#include "platform/CommandTarget.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEvent>
#include <QHash>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPalette>
#include <QPointer>
#include <QVariant>
#include <QWidget>

namespace {

// One per parent window: the event filter of every link among its children. It
// lives as the parent's child, so the parent is adapted once and the adaptation
// ends with it.
class HyperlinkFilter : public QObject
{
public:
    explicit HyperlinkFilter(QWidget *parent) : QObject(parent), m_parent(parent)
    {
        setObjectName(QStringLiteral("_Hyperlink_Parent_"));
        parent->setProperty(Hyperlink::OriginalProc, QVariant::fromValue<QObject *>(this));
        connect(parent, &QObject::destroyed, this,
                [parent] { parent->setProperty(Hyperlink::OriginalProc, QVariant()); });
    }

    ~HyperlinkFilter() override
    {
        // The parent is being destroyed (we are its child) or someone removed us:
        // leave no marks that point at a filter that is gone.
        const auto links = m_links.values();
        // The loop runs over a copy because forget removes entries from m_links.
        for (const Link &l : links)
            forget(l.widget);
        if (m_parent)
            m_parent->setProperty(Hyperlink::OriginalProc, QVariant());
    }

    static HyperlinkFilter *of(QWidget *parent)
    {
        auto *f = dynamic_cast<HyperlinkFilter *>(parent->property(Hyperlink::OriginalProc).value<QObject *>());
        // An adopted label carries the same property, pointing at its parent's filter. Comparing
        // the parent keeps such a label, when it is itself passed as `parent`, from being served
        // by that filter.
        return f && f->parent() == parent ? f : nullptr;
    }

    void adopt(QWidget *link)
    {
        const QFont plain = link->font();
        QFont underlined = plain;
        underlined.setUnderline(true);
        link->setProperty(Hyperlink::OriginalProc, QVariant::fromValue<QObject *>(this));
        link->setProperty(Hyperlink::OriginalFont, plain);
        link->setProperty(Hyperlink::UnderlineFont, underlined);
        link->setProperty(Hyperlink::FromStatic, 1);
        m_links.insert(link, {link, link->testAttribute(Qt::WA_SetFont)});
        link->setCursor(Qt::PointingHandCursor);
        // Reached with Tab and followed with Enter or Space, as a link in a
        // browser is; the underline shows where the focus is.
        if (link->focusPolicy() == Qt::NoFocus)
            link->setFocusPolicy(Qt::StrongFocus);
        // A label asked about before it became a link was described as plain
        // text; from now on it is described as a link.
        if (QAccessibleInterface *before = QAccessible::queryAccessibleInterface(link);
            before && before->role() != QAccessible::Link)
            QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(before));
        colour(link);
        link->installEventFilter(this);
        // The widget emits destroyed() first thing in its destruction, while it is
        // still a widget: the marks come off there.
        connect(link, &QObject::destroyed, this, &HyperlinkFilter::forget);
        if (link->underMouse() && link->isEnabled())
            underline(link, true);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const auto it = m_links.find(watched);
        if (it == m_links.end())
            return false;
        auto *link = static_cast<QWidget *>(watched);
        switch (event->type()) {
        case QEvent::Enter:
            if (link->isEnabled())
                underline(link, true);
            break;
        case QEvent::Leave:
            if (!link->hasFocus())
                underline(link, false);
            m_pressed.clear();
            break;
        case QEvent::Hide:
            underline(link, false);
            m_pressed.clear();
            break;
        case QEvent::FocusIn:
            if (link->isEnabled())
                underline(link, true);
            break;
        case QEvent::FocusOut:
            if (!link->underMouse())
                underline(link, false);
            break;
        case QEvent::KeyPress: {
            const auto *ke = static_cast<QKeyEvent *>(event);
            const bool follow = ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter || ke->key() == Qt::Key_Space;
            if (!follow || ke->modifiers() & ~Qt::KeypadModifier || !link->isEnabled())
                break;
            // A held key follows the link once.
            if (ke->isAutoRepeat())
                return true;
            activate(link);
            // As after a click: the command may have closed the window.
            return true;
        }
        case QEvent::EnabledChange:
            if (!link->isEnabled())
                underline(link, false);
            break;
        case QEvent::FontChange:
            if (!m_settingFont)
                fontChanged(link, *it);
            break;
        case QEvent::PaletteChange: colour(link); break;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton && link->isEnabled()) {
                if (event->type() == QEvent::MouseButtonPress)
                    m_pressed = link;
                return true;
            }
            break;
        case QEvent::MouseButtonRelease: {
            const auto *me = static_cast<QMouseEvent *>(event);
            if (me->button() != Qt::LeftButton)
                break;
            const bool click = m_pressed == link && link->rect().contains(me->position().toPoint());
            m_pressed.clear();
            if (click)
                activate(link);
            // The command may have closed the window and destroyed the link: the
            // event must not travel on.
            return true;
        }
        default: break;
        }
        return false;
    }

public:
    void activate(QWidget *link)
    {
        // The id is read at click time, and without a command target the click does nothing.
        const int id = ControlId::get(link);
        if (CommandTarget *target = ControlId::targetFor(m_parent))
            target->OnCommand(id);
    }

private:
    struct Link
    {
        QWidget *widget = nullptr;
        bool fontWasSet = false; // the label's font was its own, not inherited
        bool underlined = false;
    };

    void colour(QWidget *link)
    {
        QPalette p = link->palette();
        if (p.color(QPalette::Active, QPalette::WindowText) == Hyperlink::LinkColor
            && p.color(QPalette::Inactive, QPalette::WindowText) == Hyperlink::LinkColor)
            return;
        p.setColor(QPalette::Active, QPalette::WindowText, Hyperlink::LinkColor);
        p.setColor(QPalette::Inactive, QPalette::WindowText, Hyperlink::LinkColor);
        link->setPalette(p);
    }

    void underline(QWidget *link, bool on)
    {
        // The label must already be in m_links, as operator[] would otherwise insert an empty
        // entry.
        Link &l = m_links[link];
        if (l.underlined == on)
            return;
        l.underlined = on;
        m_settingFont = true;
        if (on)
            link->setFont(link->property(Hyperlink::UnderlineFont).value<QFont>());
        else
            link->setFont(l.fontWasSet ? link->property(Hyperlink::OriginalFont).value<QFont>() : QFont());
        m_settingFont = false;
        link->update();
    }

    // Someone gave the label another font (or it inherited one): that is its
    // plain font from now on.
    void fontChanged(QWidget *link, Link &l)
    {
        QFont plain = link->font();
        // While underlined, the current font may carry the hover underline, so that attribute
        // comes from the stored plain font. If a plain 9 pt label gets a 12 pt font while hovered,
        // the plain font becomes 12 pt without underline and the 12 pt underlined copy is shown at
        // once.
        if (l.underlined)
            plain.setUnderline(link->property(Hyperlink::OriginalFont).value<QFont>().underline());
        QFont underlined = plain;
        underlined.setUnderline(true);
        link->setProperty(Hyperlink::OriginalFont, plain);
        link->setProperty(Hyperlink::UnderlineFont, underlined);
        l.fontWasSet = link->testAttribute(Qt::WA_SetFont);
        if (l.underlined) {
            m_settingFont = true;
            link->setFont(underlined);
            m_settingFont = false;
        }
    }

    void forget(QObject *link)
    {
        link->removeEventFilter(this);
        m_links.remove(link);
        if (m_pressed == link)
            m_pressed.clear();
        for (const char *name :
             {Hyperlink::OriginalProc, Hyperlink::OriginalFont, Hyperlink::UnderlineFont, Hyperlink::FromStatic})
            link->setProperty(name, QVariant());
    }

    QPointer<QWidget> m_parent;
    QHash<QObject *, Link> m_links;
    QPointer<QWidget> m_pressed;
    bool m_settingFont = false;
};

// What assistive technology sees of a link: a link named by its text (or by the
// name its window gave a picture link) that can be pressed.
class LinkAccessible : public QAccessibleWidget
{
public:
    explicit LinkAccessible(QWidget *link) : QAccessibleWidget(link, QAccessible::Link) {}

    QString text(QAccessible::Text t) const override
    {
        // A link is named by what it says, not by the group around it.
        if (t == QAccessible::Name && widget()->accessibleName().isEmpty())
            if (const auto *label = qobject_cast<const QLabel *>(widget()); label && !label->text().isEmpty())
                return label->text();
        return QAccessibleWidget::text(t);
    }

    QStringList actionNames() const override
    {
        return widget()->isEnabled() ? QStringList{pressAction()} : QStringList();
    }

    void doAction(const QString &name) override
    {
        if (name != pressAction() || !widget()->isEnabled())
            return;
        auto *filter = dynamic_cast<HyperlinkFilter *>(widget()->property(Hyperlink::OriginalProc).value<QObject *>());
        if (filter)
            filter->activate(widget());
    }
};

QAccessibleInterface *linkAccessible(const QString &, QObject *object)
{
    auto *w = qobject_cast<QWidget *>(object);
    if (w && w->property(Hyperlink::FromStatic).toInt() == 1)
        return new LinkAccessible(w);
    return nullptr;
}

} // namespace

int MakeStaticHyperlink(QWidget *parent, int controlId)
{
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(linkAccessible);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
    QWidget *link = ControlId::find(parent, controlId);
    if (!link)
        return 0;
    HyperlinkFilter *filter = HyperlinkFilter::of(parent);
    if (!filter)
        filter = new HyperlinkFilter(parent);
    if (!link->property(Hyperlink::OriginalProc).isValid())
        filter->adopt(link);
    return 1;
}
