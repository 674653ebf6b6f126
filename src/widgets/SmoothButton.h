#pragma once

#include <QAbstractButton>
#include <QColor>

// The large flat touch button of the screens: a face inside a bevel ring, a
// shine over the upper half whose strength is the glow percentage, and an
// optional focus rectangle. Text colour is the palette's ButtonText; a
// disabled button's caption is a dark shade of its face (captionColor).
class SmoothButton : public QAbstractButton
{
    Q_OBJECT
    Q_PROPERTY(QColor faceColor READ faceColor WRITE setFaceColor)
    Q_PROPERTY(QColor bevelColor READ bevelColor WRITE setBevelColor)
    Q_PROPERTY(int glowPercent READ glowPercent WRITE setGlowPercent)
    Q_PROPERTY(QColor focusColor READ focusColor WRITE setFocusColor)
    Q_PROPERTY(bool showFocusRect READ showFocusRect WRITE setShowFocusRect)

public:
    explicit SmoothButton(QWidget* parent = nullptr);
    explicit SmoothButton(const QString& text, QWidget* parent = nullptr);

    QColor faceColor() const { return m_faceColor; }
    void setFaceColor(const QColor& color);
    QColor bevelColor() const { return m_bevelColor; }
    void setBevelColor(const QColor& color);
    int glowPercent() const { return m_glowPercent; }
    // Clamped to 0..100.
    void setGlowPercent(int percent);
    // The bevel ring's colour while the button has the focus.
    QColor focusColor() const { return m_focusColor; }
    void setFocusColor(const QColor& color);
    bool showFocusRect() const { return m_showFocusRect; }
    void setShowFocusRect(bool show);

    // The caption's colour as painted now.
    QColor captionColor() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_faceColor { 0xF0, 0xF0, 0xF0 };
    QColor m_bevelColor { 0xC0, 0xC0, 0xC0 };
    int m_glowPercent = 0;
    QColor m_focusColor { 0x80, 0x80, 0x80 };
    bool m_showFocusRect = true;
};
