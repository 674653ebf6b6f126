/*
 * Runs pdftotext with -layout and "-" for standard output, waits up to 30 seconds, and returns its
 * output decoded as UTF-8.
 */
#include "support/PdfText.h"

#include <QProcess>
#include <gtest/gtest.h>

QString pdfText(const QString& path)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), { QStringLiteral("-layout"), path, QStringLiteral("-") });
    EXPECT_TRUE(p.waitForFinished(30000)) << "pdftotext did not finish";
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return QString::fromUtf8(p.readAllStandardOutput());
}
