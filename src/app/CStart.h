#pragma once

#include <QDialog>

// The splash window: the start-up picture on a frameless window centred on the
// screen, shown while the directory loads. Enter and Esc do not close it; its
// owner destroys it.
class CStart : public QDialog
{
    Q_OBJECT
public:
    enum { IDD = 169, PictureId = 170 };
    static constexpr int Width = 496;
    static constexpr int Height = 369;

    explicit CStart(QWidget *owner = nullptr);
    ~CStart() override;

    // True once the picture has been painted.
    bool painted() const { return m_painted; }

    // OK and cancel do nothing.
    void accept() override {}
    void reject() override {}

signals:
    void firstPainted();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_painted = false;
};
