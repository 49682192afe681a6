/*
 * Keeps the one record through which commands are posted to the wizard window, and gives pages
 * thin lookups of the log and resource module through the environment.
 */
#include "wizard/wizard_context.h"

#include <cstring>

#include "env/environment.h"

CWizardContext::CWizardContext(CEnvironment& env) : env_(env) { ClearCommand(&posted_); }

CLog& CWizardContext::Log() const { return env_.Log(); }

bool CWizardContext::PostCommand(const COMMAND_RECORD& record) {
  if (!main_ || !IsWindow(main_)) return false;
  // The message carries only posted_'s address and is read later when the wizard handles it, so
  // any other record is copied in first; passing posted_ itself skips an overlapping memcpy.
  if (&record != &posted_) memcpy(&posted_, &record, sizeof posted_);
  return PostMessageA(main_, WM_RUN_COMMAND, 0, reinterpret_cast<LPARAM>(&posted_)) != FALSE;
}

bool CWizardContext::PostCommand(const COMMAND_TEXT& command) {
  if (!main_ || !IsWindow(main_)) return false;
  // The text form is converted straight into posted_, so the same one record is posted either way.
  command.ToRecord(&posted_);
  return PostMessageA(main_, WM_RUN_COMMAND, 0, reinterpret_cast<LPARAM>(&posted_)) != FALSE;
}

HINSTANCE CWizardContext::ResourceModule() const {
  CModuleTable* m = env_.Modules();
  return m ? m->Handle(CModuleTable::kResource) : nullptr;
}
