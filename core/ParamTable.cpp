/*
 * Declares each parameter listed by ParamRows on the plug-in, one row at a time, reading each
 * default from the settings mirror field for the row's id, so settings must hold the intended
 * defaults before DeclareAllParams runs.
 */
#include "ParamTable.h"

#include "ParamRow.h"
#include "SettingsMirror.h"

namespace ferrolith {

namespace {

using iplug::IParam;

// Declares one parameter from its row, with its mirror field's value as the default.
void DeclareParam(iplug::IPluginBase& plug, GlobalSettings& settings, const ParamRow& row) {
  IParam& param = *plug.GetParam(row.id);
  const ParamKind& kind = row.kind;
  // An id with no mirror field reads 0 here.
  const double defaultValue = MirrorFieldOf(settings, row.id).Get();
  if (kind.IsEnum()) {
    param.DeclareEnum(row.name.c_str(), static_cast<int>(defaultValue), kind.NumValues(), kind.unit, row.Flags(),
                      row.group);
    int value = 0;
    // Labels take values from 0 upward, in list order.
    for (const char* label : kind.labels) param.SetDisplayText(value++, label);
    return;
  }
  // A positive curvePower picks a power-curve shape; zero or less keeps the plain declaration.
  if (kind.curvePower > 0.0)
    param.Declare(row.name.c_str(), defaultValue, kind.min, kind.max, kind.step, kind.unit, row.Flags(), row.group,
                  IParam::ShapePowCurve(kind.curvePower));
  else param.Declare(row.name.c_str(), defaultValue, kind.min, kind.max, kind.step, kind.unit, row.Flags(), row.group);
  for (const ValueText& text : kind.valueTexts) param.SetDisplayText(text.value, text.text);
}

} // namespace

void DeclareAllParams(iplug::IPluginBase& plug, GlobalSettings& settings) {
  for (const ParamRow& row : ParamRows()) DeclareParam(plug, settings, row);
}

} // namespace ferrolith
