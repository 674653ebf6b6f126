#pragma once

#include <QStringList>

class QMessageBox;
class QWidget;

// The labels in root (root itself included) that would read markup in a text
// given them instead of showing it as written, by object name.
QStringList labelsReadingMarkup(const QWidget* root);

// The text a message box shows, checked to be shown as written: a test
// failure where the box or its label would read markup in it.
QString messageShownAsWritten(const QMessageBox* box);
