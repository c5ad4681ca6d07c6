/*
 * Polls the shared messenger table on a ShellTask timer every 200000 ms and shows each message
 * addressed to cIAm once per run. OpenTable stores the opened table in AppData under
 * oDBFMessenger, and Table reads it back only while it is still open. Pass takes the next message
 * not in shown_, records its record number, and presents it with the timer stopped.
 */
#include "shell/vmessenger.h"

#include "helpers/vappdata.h"
#include "platform/kit/app/qt_text.h"
#include "platform/kit/forms/x_form.h"
#include "screen/data/tdbfdataset.h"
#include "shell/note_records.h"
#include "shell/presence_tables.h"
#include "shell/vmessage.h"

namespace {

using xbase::Value;

constexpr int kMessengerMs = 200000;

// Default presenter: a modal vMessage owned by the main form, with the text converted from code
// page 1252; it is closed once ShowModal returns.
void ShowMessage(const std::string& text) {
  auto window = std::make_shared<vMessage>();
  window->New(kit::XForm::MainForm());
  window->ShowMessage(kit::FromCp1252(text));
  window->ShowModal();
  window->Close(true);
}

}  // namespace

vMessenger::vMessenger() : ShellTask(Class(), kMessengerMs) {}

std::shared_ptr<const xbase::ClassInfo> vMessenger::Class() {
  static const auto info = xbase::ClassBuilder<vMessenger>("VMESSENGER", ShellTask::Class())
                               .Data("cIAm", xbase::MemberType::kText, Value::Text(""))
                               .Build();
  return info;
}

std::string vMessenger::cIAm() const {
  const Value name = Get("cIAm");
  return name.is_text() ? name.text() : "";
}

bool vMessenger::OpenTable() {
  if (Table()) return true;
  auto table = shell::OpenSharedTable(shell::MessengerTable(), shell::SystemFolderSource());
  if (!table) return false;
  AppData().Set("oDBFMessenger", Value::FromObject(table));
  return true;
}

void vMessenger::CloseTable() {
  if (auto table = Table()) table->End();
  AppData().Set("oDBFMessenger", Value());
}

std::shared_ptr<TDBFDataSet> vMessenger::Table() const {
  const Value value = OptionalSetting("oDBFMessenger");
  auto table = value.is_object() ? std::dynamic_pointer_cast<TDBFDataSet>(value.object_ref()) : nullptr;
  // An AppData value that is not a TDBFDataSet, or one that is closed, counts as no table, so Pass
  // skips the tick.
  return table && table->lOpen() ? table : nullptr;
}

void vMessenger::Pass() {
  auto table = Table();
  if (!table) return;
  const auto message = shell::NextMessageFor(table->engine(), cIAm(), shown_);
  if (!message) return;
  // The record is marked before presenting, so NextMessageFor skips it on every later tick.
  shown_.insert(message->record);
  WithTimerStopped([&] { presenter_ ? presenter_(message->text) : ShowMessage(message->text); });
}
