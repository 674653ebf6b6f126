#pragma once

#include <QList>
#include <QStyledItemDelegate>
#include <functional>

class QAbstractItemView;

// Draws the lines of a discovery list in columns for a finger: each line's
// fields (as fieldsOf takes them from the line's text) start at the same place
// on every line, each column as wide as its widest field, the whole line
// within the list's width, rows at least kRowHeight high. Only the selected
// line is highlighted: the line that merely has the keyboard's focus looks
// like any other, so what is highlighted is what was chosen.
class DiscoveryListDelegate : public QStyledItemDelegate
{
public:
    using Fields = std::function<QStringList(const QString&)>;

    static constexpr int kRowHeight = 48;
    // Blank space between two columns, and before the first.
    static constexpr int kColumnGap = 28;
    static constexpr int kMargin = 6;

    DiscoveryListDelegate(QAbstractItemView* view, Fields fieldsOf);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    // Widths of the columns for the lines the list holds now, gap included;
    // columns before the last are narrowed (their fields cut short with "…"),
    // the first one last, when all would not fit the list.
    const QList<int>& columnWidths(const QFont& font) const;

    QAbstractItemView* m_view;
    Fields m_fieldsOf;
    mutable QList<int> m_widths;
    mutable bool m_widthsValid = false;
    mutable int m_available = 0;
};
