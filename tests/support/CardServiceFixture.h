#pragma once

#include "cards/CardServices.h"
#include "format/FormatSettings.h"
#include "support/ScriptedCardControl.h"

#include <QLocale>
#include <gtest/gtest.h>

// A fresh card service per case whose controls answer from a script; the
// service is destroyed at the end so the next case starts anew.
class CardServiceFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The amounts the cases write and expect are en_US's, whatever the machine's.
        initFormatSettings(QLocale(QStringLiteral("en_US")));
        service = CardService();
        service->setControlFactory(script.factory());
    }
    void TearDown() override { delete service; }

    ScriptedCardControls script;
    TvtCardServices* service = nullptr;
};

// The answer lines joined as the controls send them.
inline QString crlfLines(std::initializer_list<const char*> lines)
{
    QString text;
    for (const char* line : lines)
        text += QString::fromUtf8(line) + QStringLiteral("\r\n");
    return text;
}
