#include "data/DiscoveryListDelegate.h"

#include <QAbstractItemView>
#include <QFontMetrics>
#include <QPainter>
#include <QtMath>
#include <algorithm>

DiscoveryListDelegate::DiscoveryListDelegate(QAbstractItemView* view, Fields fieldsOf)
    : QStyledItemDelegate(view), m_view(view), m_fieldsOf(std::move(fieldsOf))
{
    // A longer field anywhere moves the columns of every line.
    QAbstractItemModel* model = view->model();
    const auto invalidate = [this] { m_widthsValid = false; };
    connect(model, &QAbstractItemModel::rowsInserted, this, invalidate);
    connect(model, &QAbstractItemModel::rowsRemoved, this, invalidate);
    connect(model, &QAbstractItemModel::modelReset, this, invalidate);
    connect(model, &QAbstractItemModel::dataChanged, this, invalidate);
    connect(model, &QAbstractItemModel::layoutChanged, this, invalidate);
}

const QList<int>& DiscoveryListDelegate::columnWidths(const QFont& font) const
{
    const int available = m_view->viewport()->width() - kMargin;
    if (m_widthsValid && m_available == available)
        return m_widths;
    m_available = available;
    // Rounded up: a column one fraction of a pixel narrower than its text
    // shows the text elided, and a short name as "…" alone.
    const QFontMetricsF metrics(font);
    const QAbstractItemModel* model = m_view->model();
    m_widths.clear();
    for (int row = 0; row < model->rowCount(); ++row) {
        const QStringList fields = m_fieldsOf(model->index(row, 0).data(Qt::DisplayRole).toString());
        for (int i = 0; i < fields.size(); ++i) {
            if (i >= m_widths.size())
                m_widths << 0;
            m_widths[i] = std::max(m_widths[i], qCeil(metrics.horizontalAdvance(fields[i])) + kColumnGap);
        }
    }
    int total = 0;
    for (int width : m_widths)
        total += width;
    // Too wide for the list: the columns before the last give up what is too
    // much, the first one (the name a finger chooses by) last, each keeping a
    // sixth of the width.
    int excess = total - available;
    for (qsizetype i = m_widths.size() - 2; excess > 0 && i >= 0; --i) {
        const int cut = std::min(excess, std::max(0, m_widths[i] - available / 6));
        m_widths[i] -= cut;
        excess -= cut;
    }
    m_widthsValid = true;
    return m_widths;
}

void DiscoveryListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const bool selected = option.state.testFlag(QStyle::State_Selected);
    painter->save();
    painter->fillRect(option.rect, selected ? option.palette.highlight() : option.palette.base());
    painter->setFont(option.font);
    painter->setPen(selected ? option.palette.highlightedText().color() : option.palette.text().color());
    const QStringList fields = m_fieldsOf(index.data(Qt::DisplayRole).toString());
    const QList<int>& widths = columnWidths(option.font);
    const QFontMetrics metrics(option.font);
    int left = option.rect.left() + kMargin;
    for (int i = 0; i < fields.size(); ++i) {
        const bool last = i + 1 == fields.size() || i + 1 >= widths.size();
        const int width = last ? std::max(0, option.rect.right() - left) : widths[i] - kColumnGap;
        const QRect cell(left, option.rect.top(), width, option.rect.height());
        painter->drawText(cell, Qt::AlignLeft | Qt::AlignVCenter,
            last ? fields.mid(i).join(QStringLiteral("  ")) : metrics.elidedText(fields[i], Qt::ElideRight, width));
        if (last)
            break;
        left += widths[i];
    }
    painter->restore();
}

QSize DiscoveryListDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    int width = kMargin;
    const QList<int>& widths = columnWidths(option.font);
    for (int w : widths)
        width += w;
    const int height = std::max(kRowHeight, QFontMetrics(option.font).height() + 2 * kMargin);
    Q_UNUSED(index);
    return QSize(width, height);
}
