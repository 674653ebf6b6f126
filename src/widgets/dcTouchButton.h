#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QStringList>
#include <array>
#include <functional>

class QPainter;

// State of one portion of a product button: 0 is the whole item, 1 to 4 its parts.
struct TButtonData {
    bool IsIncluded = false;
    // 1 single, above 1 that multiple, -1 the " LT " mark.
    int MultiPortion = 1;
    // Included by default within its group.
    bool TempIncludedDefault = false;
};

enum TtbsButtonStyle { tbsNone, tbsStandard, tbsFlat, tbsCurveOut, tbsCurveIn };
// The painting styles of the speed button the touch button is drawn as.
enum SpeedButtonStyle { bsNormal, bsEncarta, bsKDE, bsModern, bsOld, bsShape, bsQuicken };

// Automatic: a press that moves past the drag distance drags the button (its
// product code as text) instead of clicking it.
enum TDragMode { dmManual, dmAutomatic };

// Which colour the caption refresh gives the button.
enum class TouchCaptionColor { Unchanged, Face, Included };

struct TouchCaption {
    QString text;
    TouchCaptionColor color = TouchCaptionColor::Unchanged;
};

// What choosing a size did: outside the list nothing was chosen (size 0
// stays); a size without a product code is one the button cannot sell.
enum class SizeChoice { OutOfRange, WithCode, WithoutCode };

// The fresh-list count at the top right of a product button: white on red
// once the count is down to the threshold, else black on the face.
struct FreshListMark {
    QString text;
    QColor textColor;
    // Invalid: no background of its own.
    QColor background;
};
FreshListMark freshListMark(double count, double threshold);

// The product side of the touch button: portions, included flags, the
// multiplier badge and the caption they give. Plain state, so the order-entry
// rules are reached without a widget.
class TouchButtonState
{
public:
    TouchButtonState() = default;

    bool InGrid = false;
    bool IncludedDefault = false;
    bool UseAddWord = true;
    // Type 6 never gets the "Add " prefix.
    int ButtonType = 0;
    // Shown instead of the product name while the current portion is included.
    QString TicketComment;

    // The first caption ever set; later captions never replace it.
    QString OriginalCaption() const { return FOriginalCaption; }
    void noteCaption(const QString& caption);

    int CurrentPortionID() const { return FCurrentPortionID; }
    // False (and nothing changes) outside 0 to 4.
    bool setCurrentPortionID(int value);
    bool Included() const { return FButtonData[FCurrentPortionID].IsIncluded; }
    // In a grid, the whole item carries its parts along.
    void setIncluded(bool value);
    bool WholeIncluded() const { return FButtonData[0].IsIncluded; }
    bool GroupIncludedDefault() const { return FButtonData[FCurrentPortionID].TempIncludedDefault; }
    void setGroupIncludedDefault(bool value) { FButtonData[FCurrentPortionID].TempIncludedDefault = value; }
    int CurrentMultiPortion() const { return FButtonData[FCurrentPortionID].MultiPortion; }
    void setCurrentMultiPortion(int value) { FButtonData[FCurrentPortionID].MultiPortion = value; }
    // Outside 0 to 4: the current portion's.
    TButtonData GetButtonData(int nPortion) const;

    // 0 none; 1 to 4 how the item is split (see setCurrentPortionSize).
    int CurrentPortionSize() const { return FPortionSize; }
    void setCurrentPortionSize(int value);
    // Would changing to this size lose what the parts hold?
    bool HasPortionChangeConflict(int nNewPortionSize) const;

    // One product code per size; the current size's is the product code.
    QStringList ProductCodeList() const { return FProductCodeList; }
    void setProductCodeList(const QStringList& value) { FProductCodeList = value; }
    // Empty when there is no code at the current size.
    QString ProductCode() const;
    // The first code of an empty list becomes size 0; otherwise replaces the
    // current size's code, and nothing when the size lies outside the list.
    void setProductCode(const QString& value);
    int SizeIndex() const { return FSizeIndex; }
    SizeChoice setSizeIndex(int value);

    // What the caption reads for the current portion.
    TouchCaption captionFor(bool enabled, int groupIndex) const;
    // The badge a button in a grid paints: empty for none. A button painted
    // up drops its multiplier.
    QString takeBadge(bool down);

private:
    void clearParts();

    QString FOriginalCaption;
    QStringList FProductCodeList;
    int FSizeIndex = 0;
    int FPortionSize = 0;
    int FCurrentPortionID = 0;
    std::array<TButtonData, 5> FButtonData {};
};

// The key of every on-screen keypad: a painted, flat button that never takes
// the focus. Its caption is the key's value.
class TdcTouchButton : public QAbstractButton
{
    Q_OBJECT

public:
    using ClickHandler = std::function<void(TdcTouchButton* Sender)>;

    explicit TdcTouchButton(QWidget* owner = nullptr);

    QString Caption() const { return text(); }
    void setCaption(const QString& value);
    QString OriginalCaption() const { return m_state.OriginalCaption(); }

    // One handler for the first and for a fast second tap, which the platform
    // reports as a double click; a double-click handler set earlier is kept.
    void setOnAllClick(const ClickHandler& handler);
    const ClickHandler& OnAllClick() const { return m_onClick; }
    void setOnClick(const ClickHandler& handler) { m_onClick = handler; }
    void setOnDblClick(const ClickHandler& handler) { m_onDblClick = handler; }

    TtbsButtonStyle ButtonStyle() const { return FButtonStyle; }
    void setButtonStyle(TtbsButtonStyle value);
    QColor FaceColor() const { return FFaceColor; }
    // Applies the current style again.
    void setFaceColor(const QColor& value);
    int BorderWidth() const { return FBorderWidth; }
    void setBorderWidth(int value);
    bool HoverEnabled() const { return FHoverEnabled; }
    void setHoverEnabled(bool value) { FHoverEnabled = value; }

    // The speed button underneath: its style and colours as the button style
    // left them, its group and its down state.
    SpeedButtonStyle Style() const { return m_style; }
    void setStyle(SpeedButtonStyle value);
    QColor lightColor() const { return m_lightColor; }
    QColor shadowColor() const { return m_shadowColor; }
    QColor color() const { return m_color; }
    // The face while pressed or down, and while the pointer is over the button
    // (hot-tracking); unset, they darken and lighten the colour.
    QColor downColor() const { return m_downColor; }
    void setDownColor(const QColor& value);
    QColor hotTrackColor() const { return m_hotTrackColor; }
    void setHotTrackColor(const QColor& value);
    int groupIndex() const { return m_groupIndex; }
    void setGroupIndex(int value) { m_groupIndex = value; }
    bool speedButtonDown() const { return m_down; }
    void setSpeedButtonDown(bool value);

    // Product buttons of the order-entry screens.
    TouchButtonState& state() { return m_state; }
    const TouchButtonState& state() const { return m_state; }
    bool InGrid() const { return m_state.InGrid; }
    void setInGrid(bool value) { m_state.InGrid = value; }
    QColor IncludedColor() const { return FIncludedColor; }
    void setIncludedColor(const QColor& value) { FIncludedColor = value; }
    bool IncludedDefault() const { return m_state.IncludedDefault; }
    void setIncludedDefault(bool value) { m_state.IncludedDefault = value; }
    bool UseAddWord() const { return m_state.UseAddWord; }
    void setUseAddWord(bool value) { m_state.UseAddWord = value; }
    int ButtonType() const { return m_state.ButtonType; }
    void setButtonType(int value) { m_state.ButtonType = value; }
    QString TicketComment() const { return m_state.TicketComment; }
    void setTicketComment(const QString& value) { m_state.TicketComment = value; }
    bool Included() const { return m_state.Included(); }
    // Including a grouped button leaves its group's other buttons on the same
    // portion not included.
    void setIncluded(bool value);
    bool WholeIncluded() const { return m_state.WholeIncluded(); }
    bool GroupIncludedDefault() const { return m_state.GroupIncludedDefault(); }
    void setGroupIncludedDefault(bool value);
    int CurrentPortionID() const { return m_state.CurrentPortionID(); }
    void setCurrentPortionID(int value);
    int CurrentMultiPortion() const { return m_state.CurrentMultiPortion(); }
    void setCurrentMultiPortion(int value) { m_state.setCurrentMultiPortion(value); }
    int CurrentPortionSize() const { return m_state.CurrentPortionSize(); }
    void setCurrentPortionSize(int value) { m_state.setCurrentPortionSize(value); }
    TButtonData GetButtonData(int nPortion) const { return m_state.GetButtonData(nPortion); }
    bool HasPortionChangeConflict(int nNewPortionSize) const
    {
        return m_state.HasPortionChangeConflict(nNewPortionSize);
    }

    // Sizes: choosing one without a product code disables the button and
    // takes it out of the order.
    QString ProductCode() const { return m_state.ProductCode(); }
    void setProductCode(const QString& value) { m_state.setProductCode(value); }
    QStringList ProductCodeList() const { return m_state.ProductCodeList(); }
    void setProductCodeList(const QStringList& value) { m_state.setProductCodeList(value); }
    int SizeIndex() const { return m_state.SizeIndex(); }
    void setSizeIndex(int value);

    // A grid narrows its buttons to make room and widens them back.
    void CompressButton(int nShrinkSize);
    void DeCompressButton();
    bool IsCompressed() const;
    // The width before the first compressing; the current width until then.
    int OriginalWidth() const { return FOriginalWidth > 0 ? FOriginalWidth : width(); }

    bool OnFreshList() const { return FOnFreshList; }
    void setOnFreshList(bool value);
    double FreshListCount() const { return FFreshListCount; }
    void setFreshListCount(double value);
    double FreshListThreshold() const { return FFreshListThreshold; }
    void setFreshListThreshold(double value);

    // Kept for the order-entry screens; nothing here reads them.
    int BuildOrder() const { return FBuildOrder; }
    void setBuildOrder(int value) { FBuildOrder = value; }
    int ButtonGroup() const { return FButtonGroup; }
    void setButtonGroup(int value) { FButtonGroup = value; }
    QString ButtonString() const { return FButtonString; }
    void setButtonString(const QString& value) { FButtonString = value; }
    int GridCol() const { return FGridCol; }
    void setGridCol(int value) { FGridCol = value; }
    int GridRow() const { return FGridRow; }
    void setGridRow(int value) { FGridRow = value; }
    int MenuGroup() const { return FMenuGroup; }
    void setMenuGroup(int value) { FMenuGroup = value; }
    int MenuNumber() const { return FMenuNumber; }
    void setMenuNumber(int value) { FMenuNumber = value; }
    bool MultiplePortion() const { return FAllowMultiplePortion; }
    void setMultiplePortion(bool value) { FAllowMultiplePortion = value; }
    bool PartialPortion() const { return FAllowPartialPortion; }
    void setPartialPortion(bool value) { FAllowPartialPortion = value; }
    bool ProductChangesPrice() const { return FProductChangesPrice; }
    void setProductChangesPrice(bool value) { FProductChangesPrice = value; }
    bool SelectionRequired() const { return FSelectionRequired; }
    void setSelectionRequired(bool value) { FSelectionRequired = value; }
    bool ButtonLeader() const { return FButtonLeader; }
    void setButtonLeader(bool value) { FButtonLeader = value; }
    QString ButtonLeaderFamily() const { return FButtonLeaderFamily; }
    void setButtonLeaderFamily(const QString& value) { FButtonLeaderFamily = value; }
    QStringList SuperButtonData() const { return FSuperButtonData; }
    void setSuperButtonData(const QStringList& value) { FSuperButtonData = value; }
    bool PresetFamily() const { return FPresetFamily; }
    void setPresetFamily(bool value) { FPresetFamily = value; }
    int PrepLocation() const { return FPrepLocation; }
    void setPrepLocation(int value) { FPrepLocation = value; }
    int FreeCountingWeight() const { return FFreeCountingWeight; }
    void setFreeCountingWeight(int value) { FFreeCountingWeight = value; }
    TDragMode DragMode() const { return m_dragMode; }
    void setDragMode(TDragMode value) { m_dragMode = value; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void applyButtonStyle();
    void refreshCaption();
    void handleClick();
    // The face colour the current state paints with.
    QColor paintedFace(bool down) const;
    void paintFace(QPainter& p, const QColor& face, bool down) const;
    void paintFreshList(QPainter& p) const;

    TouchButtonState m_state;
    ClickHandler m_onClick;
    ClickHandler m_onDblClick;
    TtbsButtonStyle FButtonStyle = tbsNone;
    QColor FFaceColor;
    QColor FIncludedColor;
    // Left unset at creation, as the forms set their own.
    int FBorderWidth = 0;
    bool FHoverEnabled = false;
    bool m_hot = false;
    SpeedButtonStyle m_style = bsNormal;
    QColor m_lightColor;
    QColor m_shadowColor;
    QColor m_color;
    QColor m_downColor;
    QColor m_hotTrackColor;
    int m_groupIndex = 0;
    bool m_down = false;
    int FOriginalWidth = 0;
    bool FOnFreshList = false;
    double FFreshListCount = 0;
    double FFreshListThreshold = 0;
    int FBuildOrder = 0;
    int FButtonGroup = 0;
    QString FButtonString;
    int FGridCol = 0;
    int FGridRow = 0;
    int FMenuGroup = 0;
    int FMenuNumber = 0;
    bool FAllowMultiplePortion = false;
    bool FAllowPartialPortion = false;
    bool FProductChangesPrice = false;
    bool FSelectionRequired = false;
    bool FButtonLeader = false;
    QString FButtonLeaderFamily;
    QStringList FSuperButtonData;
    bool FPresetFamily = false;
    int FPrepLocation = 0;
    int FFreeCountingWeight = 0;
    // The press under way is the second tap of a double click.
    bool m_secondTap = false;
    TDragMode m_dragMode = dmManual;
    QPoint m_pressAt;
};
