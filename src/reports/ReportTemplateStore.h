#pragma once

#include <QString>
#include <functional>

// The pipeline over ReportItem that the template store reads and writes
// through: the row it stands on.
struct ReportItemPipeline {
    // The row's "Number"; -1 when it stands on none.
    int row = -1;
};

// How a template is kept in ReportItem.
enum class TemplateFormat { Binary, Text };

// Where a report's template comes from and goes to: a row of ReportItem,
// found by name through the locate event. The report form attaches its
// events (SetTemplateEvents) and runs the loading and saving itself.
class ReportTemplateStore
{
public:
    // The template's file name; its extension tells the item type. Empty
    // for a template kept in the database.
    QString fileName;
    // The template text in hand; empty for a new template.
    QString xml;

    // Positions the item pipeline on the row of that name; false when there is none.
    std::function<bool(const QString& name)> onLocateRecord;
    // After a template was loaded from the database.
    std::function<void()> onLoadEnd;
    // After a template was written into the current row, before it is posted.
    std::function<void(qint64 streamSize)> onSaveEnd;

    // Back to a new, empty template; the events stay attached.
    void newTemplate()
    {
        fileName.clear();
        xml.clear();
    }
};
