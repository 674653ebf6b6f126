#pragma once

// What the card service's own files share; nothing outside src/cards
// includes it.

#include "cards/CardTransaction.h"

#include <QString>

// A transaction's request result when it did not go through.
inline const QString kFailed = QStringLiteral("Failed");

// The frame of an administrative request (batch, device and pad commands).
inline const QString kAdminOpen = QStringLiteral("<?xml version=\"1.0\"?><TStream><Admin>");
inline const QString kAdminClose = QStringLiteral("</Admin></TStream>");

// The transaction failed with this message.
inline void fail(TCardTransaction& t, const QString& message)
{
    t.setResponseGood(false);
    t.setRequestResult(kFailed);
    t.setResponseMessage(message);
}
