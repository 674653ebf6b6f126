#include "dbsetup/TimeReceiptTemplate.h"

QString timeReceiptTemplate()
{
    return QStringLiteral(R"xml(<?xml version="1.0" encoding="UTF-8"?>
<report pipeline="Staff">
  <page width="80" height="auto" left="4" right="4" top="4" bottom="12"/>
  <font family="Arial" size="8"/>
  <data>
    <pipeline name="Staff" table="Staff">
      <field name="Code"/>
      <field name="First Name"/>
      <field name="Last Name"/>
      <order field="Code"/>
    </pipeline>
    <pipeline name="Hours" table="Hours" master="Staff">
      <field name="Staff Code"/>
      <field name="Type"/>
      <field name="Business Day" type="date"/>
      <field name="Time In" type="datetime"/>
      <field name="Time Out" type="datetime"/>
      <field name="Minutes" type="integer"/>
      <field name="Cash Tips" type="money"/>
      <link field="Staff Code" master="Code"/>
      <condition field="Type" operator="0" value="T"/>
      <order field="Business Day"/>
      <order field="Time In"/>
    </pipeline>
  </data>
  <detail height="27">
    <text x="0" y="0" width="72" height="7" align="center" size="13" bold="true">TIME RECEIPT</text>
    <text x="0" y="8" width="72" height="6" align="center" size="11" bold="true"
          expr="[First Name] + ' ' + [Last Name]"/>
    <text x="0" y="14" width="72" height="5" align="center" expr="'Staff code ' + [Code]"/>
    <text x="0" y="19" width="72" height="5" align="center"
          expr="'Pay period ' + CriterionValue('Hours', 'Business Day', 1) + ' - ' + CriterionValue('Hours', 'Business Day', 2)"/>
    <subreport pipeline="Hours">
      <title height="8">
        <line x1="0" y1="1" x2="72" y2="1" thickness="0.3"/>
        <text x="0" y="2" width="17" height="5" bold="true">Day</text>
        <text x="17" y="2" width="15" height="5" bold="true">In</text>
        <text x="32" y="2" width="15" height="5" bold="true">Out</text>
        <text x="47" y="2" width="11" height="5" align="right" bold="true">Hours</text>
        <text x="58" y="2" width="14" height="5" align="right" bold="true">Tips</text>
        <line x1="0" y1="7.5" x2="72" y2="7.5" thickness="0.2"/>
      </title>
      <detail height="4.5">
        <text x="0" y="0" width="17" height="4.5" expr="[Business Day]" format="ddd m/d"/>
        <text x="17" y="0" width="15" height="4.5" expr="[Time In]" format="h:nn am/pm"/>
        <text x="32" y="0" width="15" height="4.5" expr="[Time Out]" format="h:nn am/pm"/>
        <text x="47" y="0" width="11" height="4.5" align="right" expr="[Minutes] / 60" format="0.00"/>
        <text x="58" y="0" width="14" height="4.5" align="right" expr="[Cash Tips]" format="#,##0.00"/>
      </detail>
      <summary height="19">
        <line x1="0" y1="1" x2="72" y2="1" thickness="0.3"/>
        <text x="0" y="2" width="40" height="5">Shifts</text>
        <text x="40" y="2" width="32" height="5" align="right" expr="Count()"/>
        <text x="0" y="7" width="40" height="5" bold="true">Total hours</text>
        <text x="40" y="7" width="32" height="5" align="right" bold="true" expr="Sum([Minutes]) / 60"
              format="0.00"/>
        <text x="0" y="12" width="40" height="5" bold="true">Total cash tips</text>
        <text x="40" y="12" width="32" height="5" align="right" bold="true" expr="Sum([Cash Tips])"
              format="$#,##0.00"/>
      </summary>
    </subreport>
  </detail>
</report>
)xml");
}
