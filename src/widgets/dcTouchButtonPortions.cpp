/*
 * Keeps a button's per-portion selection state: FButtonData slot 0 is the whole item and slots 1
 * to 4 are its parts, and FCurrentPortionID picks the slot that most calls read and write.
 * Changing the portion size remaps or clears the part slots, and HasPortionChangeConflict tells
 * the caller beforehand whether that change would lose choices. captionFor and takeBadge turn the
 * current slot into the caption text and the multiplier badge that painting shows. A separate
 * product-code list is indexed by FSizeIndex, which the size setters keep inside the list.
 */
#include "widgets/dcTouchButton.h"

void TouchButtonState::noteCaption(const QString& caption)
{
    // Only the first non-empty caption is kept, so captionFor always builds its prefixes on that
    // one.
    if (FOriginalCaption.isEmpty())
        FOriginalCaption = caption;
}

bool TouchButtonState::setCurrentPortionID(int value)
{
    // IDs outside 0..4 are refused and the current slot stays as it was.
    if (value < 0 || value > 4)
        return false;
    FCurrentPortionID = value;
    return true;
}

void TouchButtonState::setIncluded(bool value)
{
    FButtonData[FCurrentPortionID].IsIncluded = value;
    // In the grid, including or dropping the whole item sets every part and its default to the
    // same value.
    if (InGrid && FCurrentPortionID == 0) {
        for (int part = 1; part <= 4; ++part) {
            FButtonData[part].IsIncluded = value;
            FButtonData[part].TempIncludedDefault = value;
        }
    }
}

TButtonData TouchButtonState::GetButtonData(int nPortion) const
{
    // An index outside 0..4 falls back to the current slot instead of reading past the array.
    return FButtonData[(nPortion < 0 || nPortion > 4) ? FCurrentPortionID : nPortion];
}

void TouchButtonState::clearParts()
{
    for (int part = 1; part <= 4; ++part) {
        FButtonData[part].IsIncluded = false;
        FButtonData[part].TempIncludedDefault = false;
        FButtonData[part].MultiPortion = 1;
    }
}

void TouchButtonState::setCurrentPortionSize(int value)
{
    const int old = FPortionSize;
    FPortionSize = value;
    // The first size ever set (old is 0) is only recorded; nothing is remapped.
    if (value == old || old == 0)
        return;
    auto& b = FButtonData;
    // Any change to or from 3 clears the parts. The order of the branches matters: going from 2 or
    // 4 down to 1 with the whole unchecked is caught by the next branch, so the pair merge further
    // down runs only when slot 0 is already included. For example, from 2 with parts 1 and 2
    // included, the whole becomes included and the parts are cleared.
    if (old == 3 || value == 3) {
        clearParts();
    } else if (value == 1 && (old == 2 || old == 4) && !b[0].IsIncluded) {
        // The parts that made up the whole carry over to it.
        b[0].IsIncluded
            = old == 2 ? b[1].IsIncluded && b[2].IsIncluded : b[1].IsIncluded && b[2].IsIncluded && b[3].IsIncluded;
        clearParts();
    } else if (old == 1 && value == 2) {
        // Each part splits in two, both halves keeping what the part held.
        const TButtonData first = b[1];
        // Both parts are copied before writing because b[2] is overwritten before its old value is
        // used; parts 1 and 2 end up holding the old part 1, and parts 3 and 4 the old part 2.
        const TButtonData second = b[2];
        b[2].IsIncluded = first.IsIncluded;
        b[2].TempIncludedDefault = first.TempIncludedDefault;
        for (int part : { 3, 4 }) {
            b[part].IsIncluded = second.IsIncluded;
            b[part].TempIncludedDefault = second.TempIncludedDefault;
            b[part].MultiPortion = second.MultiPortion;
        }
        b[2].MultiPortion = first.MultiPortion;
    } else if (old == 2 && value == 1) {
        // Pairs of parts merge; a pair keeps only what both halves agreed on.
        const auto merge = [](const TButtonData& x, const TButtonData& y) {
            // A multiplier survives only if both halves share it: 2 and 2 give 2, while 2 and 3
            // give 1.
            return TButtonData { x.IsIncluded && y.IsIncluded, x.MultiPortion == y.MultiPortion ? x.MultiPortion : 1,
                x.TempIncludedDefault && y.TempIncludedDefault };
        };
        const TButtonData first = merge(b[1], b[2]);
        const TButtonData second = merge(b[3], b[4]);
        b[1] = first;
        b[2] = second;
        // Old parts 3 and 4 have no counterpart at the smaller size and go back to defaults.
        b[3] = b[4] = TButtonData {};
    } else {
        // Every other pair of sizes, such as 4 to 2, clears the parts.
        clearParts();
    }
}

bool TouchButtonState::HasPortionChangeConflict(int nNewPortionSize) const
{
    // Going from 1 to 2 only copies parts, so it never loses a choice.
    if (nNewPortionSize == FPortionSize || FPortionSize == 0 || (FPortionSize == 1 && nNewPortionSize == 2))
        return false;
    const auto agree = [](const TButtonData& x, const TButtonData& y) {
        return x.IsIncluded == y.IsIncluded && x.MultiPortion == y.MultiPortion;
    };
    const auto& b = FButtonData;
    // Going from 2 to 1 is allowed only when each pair agrees on inclusion and multiplier;
    // TempIncludedDefault is not compared. Every other change reports a conflict.
    if (FPortionSize == 2 && nNewPortionSize == 1 && agree(b[1], b[2]) && agree(b[3], b[4]))
        return false;
    return true;
}

TouchCaption TouchButtonState::captionFor(bool enabled, int groupIndex) const
{
    if (!enabled)
        return { FOriginalCaption, TouchCaptionColor::Face };
    const TButtonData& current = FButtonData[FCurrentPortionID];
    TouchCaption result;
    QString prefix;
    if (groupIndex > 0) {
        // Options picked from a group read as they are.
    } else if ((IncludedDefault && FCurrentPortionID == 0) || current.TempIncludedDefault) {
        // For an item included by default, only a deselected one gets a caption, shown as "No "
        // plus the original.
        if (!current.IsIncluded) {
            prefix = QStringLiteral("No ");
            result.color = TouchCaptionColor::Included;
        }
    } else {
        result.color = TouchCaptionColor::Face;
        // For other items, "Add " marks a selected one, unless the word is turned off or the
        // ButtonType is 6.
        if (current.IsIncluded && UseAddWord && ButtonType != 6)
            prefix = QStringLiteral("Add ");
    }
    // A selected item with a ticket comment shows that comment in place of any prefix.
    result.text = current.IsIncluded && !TicketComment.isEmpty() ? TicketComment : prefix + FOriginalCaption;
    return result;
}

QString TouchButtonState::takeBadge(bool down)
{
    if (!InGrid)
        return {};
    // A reference, so the reset below writes back into the slot.
    int& multiple = FButtonData[FCurrentPortionID].MultiPortion;
    if (multiple <= 1 && multiple != -1)
        return {};
    // A paint with the button up resets the multiplier to 1. The badge therefore shows only while
    // the button is pressed, for example " 3x " for 3 or " LT " for -1, and it is gone after the
    // next paint with the button released.
    if (!down) {
        multiple = 1;
        return {};
    }
    return multiple == -1 ? QStringLiteral(" LT ") : QStringLiteral(" %1x ").arg(multiple);
}

QString TouchButtonState::ProductCode() const
{
    // An index outside the list gives an empty code.
    return FSizeIndex >= 0 && FSizeIndex < FProductCodeList.size() ? FProductCodeList.at(FSizeIndex) : QString();
}

void TouchButtonState::setProductCode(const QString& value)
{
    // The first code starts the list and selects it; after that, a code only replaces the entry at
    // a valid index and is otherwise dropped.
    if (FProductCodeList.isEmpty()) {
        FProductCodeList << value;
        FSizeIndex = 0;
    } else if (FSizeIndex >= 0 && FSizeIndex < FProductCodeList.size()) {
        FProductCodeList[FSizeIndex] = value;
    }
}

SizeChoice TouchButtonState::setSizeIndex(int value)
{
    // Reset first, so an out-of-range value leaves index 0 selected rather than the old index.
    FSizeIndex = 0;
    if (value < 0 || value >= FProductCodeList.size())
        return SizeChoice::OutOfRange;
    FSizeIndex = value;
    return FProductCodeList.at(value).isEmpty() ? SizeChoice::WithoutCode : SizeChoice::WithCode;
}
