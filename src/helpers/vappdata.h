#pragma once

#include <memory>
#include <string_view>

#include "platform/kit/app/x_app_data.h"
#include "platform/xbase/value.h"

// The settings object of the application: the class VAppData over the kit's settings base, and
// its one instance, the global AppData.
//
// VAppData declares the members that the system's subsystems share (back end, data sources, open
// tables, identity, windows, mode switches), each with its default; every other member is added
// at run time by name (the product's defaults, one member per INI entry loaded through
// DATAFROMINI, one per open table). Members hold values of any type: assigning a value of another
// type replaces the old one, whether the member was declared or added. Names ignore case.
class VAppData : public kit::XAppData {
 public:
  VAppData();
  // For a derived settings class (the product's): its ClassInfo must be built on Class().
  explicit VAppData(std::shared_ptr<const xbase::ClassInfo> class_info);

  static std::shared_ptr<const xbase::ClassInfo> Class();

 private:
  // Gives the list members a list of their own (class defaults are shared by every instance).
  void FreshLists();
};

// The global AppData. The first call creates a VAppData when the process has no settings object
// yet; a product that derives its own class creates it first with kit::XAppData::Initialize.
// requires: the current settings object, when one exists, is a VAppData.
VAppData& AppData();
std::shared_ptr<VAppData> AppDataRef();

// The member `name` of AppData, or nil when it was never declared nor added (optional settings).
xbase::Value OptionalSetting(std::string_view name);

// Lets the current settings object go (raising its OnClose), so that the next AppData() starts
// from the defaults. Used at shut-down, and by tests between cases.
void ResetAppData();

// DATAFROMINI(cFile, cSection, cEntry, lOnAppend): loads entries of the INI file `cFile` into
// AppData members named section + "_" + entry, converting each value by the settings rules:
//   1. a value that is empty or only blanks stays as read (text);
//   2. a value whose upper-case form is contained in ".T.F." is a logical, true only for ".T.";
//   3. a value that contains "0&" is text with every "0&" removed (0&0110 -> "0110");
//   4. a value that starts with "0#" is the number of the text with every "0#" removed (0#007 -> 7);
//   5. "0" is the number 0;
//   6. one well-formed number (optional sign, digits, at most one decimal point, at least one
//      digit) that does not start with "0" is that number (12.50, -3, 5., .5);
//   7. anything else stays text (00001, 0.5, 55-1234-5678, 2024-12-05, D:\Datos\).
// cSection nil loads every section in file order, a text only that section; cEntry nil loads every
// entry of each section in file order, a text only that entry (missing, it loads as ""). A member
// that AppData lacks is added, otherwise assigned; an assignment that fails is written to the debug
// output as "DataFromIni:" with the member's name and the error text (never the value), and loading
// goes on. With lOnAppend nothing is assigned and each value is listed as nil.
//
// `cFile` is a file name as the settings hold it, resolved as every file helper resolves names
// (helpers::NativeFileName): backslashes, a leading "\" for the home folder ("\EmpresaV.Ini" with
// an empty DIR_Sistema), code-page 1252 letters, any case; an absolute native path stays one. The
// answer is an
// array {last converted value, sections processed, entry names of the last section, converted
// values in reading order}. Never raises: a missing or unreadable file loads nothing.
xbase::Value DATAFROMINI(std::string_view cFile, const xbase::Value& cSection = {},
                         const xbase::Value& cEntry = {}, bool lOnAppend = false);

// What DATAFROMINI makes of one value read from an INI file (the rules above).
xbase::Value ConvertedIniValue(const std::string& text);
