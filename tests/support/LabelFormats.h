#pragma once

#include <QStringList>

class QWidget;

// The labels in root (root itself included) that would read markup in a text
// given them instead of showing it as written, by object name.
QStringList labelsReadingMarkup(const QWidget* root);
