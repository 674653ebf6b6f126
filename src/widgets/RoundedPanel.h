#pragma once

#include <QColor>
#include <QWidget>

// A plain panel filled with one colour and rounded corners; its children are
// laid on it by position.
class RoundedPanel : public QWidget
{
    Q_OBJECT

public:
    explicit RoundedPanel(QWidget* parent = nullptr);

    QColor fillColor() const { return m_fillColor; }
    void setFillColor(const QColor& color);
    int cornerRadius() const { return m_cornerRadius; }
    void setCornerRadius(int radius);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_fillColor { 0xF0, 0xF0, 0xF0 };
    int m_cornerRadius = 0;
};
