#pragma once

#include <QString>

// The text of a PDF file as pdftotext lays it out; a failure is a test failure.
QString pdfText(const QString& path);
