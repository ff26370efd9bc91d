// The engine's side of Macrobench's script view: the open scripts (sheets)
// with their files and modified state, the editor window that shows the
// current one, the script that runs, and the numbered engine commands the
// menus reach (file commands 0-5, running and stepping, sheets and tab
// width). The frames ask it whether the program may close.
#pragma once

#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "basic/Engine.h"
#include "basiceditor/EditorWindow.h"
#include "macrobench/EditorHost.h"
#include "macrobench/ScriptRunner.h"

namespace macrobench {

// Engine command numbers.
enum EngineCommand : int {
  kCmdNew = 0, kCmdOpen = 1, kCmdSave = 2, kCmdSaveAs = 3, kCmdPrint = 4, kCmdPrintSetup = 5,
  kCmdRun = 6, kCmdPause = 7, kCmdEnd = 8, kCmdStepInto = 9, kCmdStepOver = 10, kCmdStepToCursor = 11,
  kCmdToggleBreak = 12, kCmdQuickWatch = 13, kCmdAddWatch = 14, kCmdBrowse = 15, kCmdSetNext = 16,
  kCmdShowNext = 17, kCmdUndo = 22, kCmdFont = 29, kCmdUserDialog = 32, kCmdCloseSheet = 33, kCmdStepOut = 35,
  kCmdOpenUses = 36, kCmdCloseAll = 37, kCmdFirstSheet = 38,  // 37 + k for sheet k = 1..9
  kCmdNewCode = 47, kCmdNewObject = 48, kCmdNewClass = 49, kCmdProperties = 50, kCmdClearBreaks = 53,
  kCmdImmediate = 55, kCmdWatch = 56, kCmdStack = 57, kCmdLoaded = 58, kCmdAlwaysSplit = 62, kCmdRedo = 63,
  kCmdReferences = 64, kCmdTabWidth = 65,  // 65 + w for width w = 1..8
};

// The engine's notices to its host (besides 0, the error notice): a run
// starts or goes on, it stops at a statement, it ends (done, failed or
// ended), a stopped script is reset; a script's dialog (a message box or an
// input box) comes up and goes again; the caption changed (another sheet,
// a file, the text modified or saved).
enum EngineNotice : int {
  kNoticeRunning = 1, kNoticeStopped = 2, kNoticeEnded = 3, kNoticeReset = 4,
  kNoticeModalBegin = 6, kNoticeModalEnd = 7, kNoticeCaption = 15,
};

// What a sheet holds: a script of code (".bas"), an object module (".obm")
// or a class module (".cls").
enum class SheetKind { Code, Object, Class };

struct Sheet {
  SheetKind kind = SheetKind::Code;
  std::string path;  // "" for a script not yet saved
  std::string name;  // "(Untitled n)" while it has no file
  std::string text;  // CR LF ended lines
  bool modified = false;
  std::vector<int> breakpoints;
};

class ScriptWorkspace : public EditorHost {
public:
  ScriptWorkspace();
  ~ScriptWorkspace() override;

  basic::EditorWindow& Editor() { return *editor_; }
  basic::Engine& Engine() { return *engine_; }

  // Commands by engine number; ExecuteCommand answers nonzero when it ran.
  int ExecuteCommand(int n);
  int IsCommandEnabled(int n) const;
  int IsCommandChecked(int n) const;

  // Sheets, numbered from 1.
  int GetSheetCount() const { return int(sheets_.size()); }
  int GetCurrentSheet() const { return current_; }
  std::string GetSheetPath(int i) const;  // 0: the current sheet
  bool IsSheetModified(int i) const;
  int FindSheet(const std::string& path) const;  // 0 when none
  bool ShowSheet(int i);
  // Opens a script file into a new sheet (or shows it when it is open
  // already); false when it cannot be read.
  bool LoadScript(const std::string& path);
  bool SaveSheet(int i, const std::string& path);
  // A new empty script (or module).
  void NewScript(SheetKind kind = SheetKind::Code);
  SheetKind GetSheetKind(int i) const;  // 0: the current sheet
  // The files the current script's '#Uses lines name, from its folder.
  std::vector<std::string> UsesPaths() const;
  // Opens each of them as a sheet; false (after "Unable to open ...") when one cannot be.
  bool OpenUses();
  bool CloseSheet(int i);  // false when the user kept it
  void SetTabWidth(int w);
  int TabWidth() const { return tabWidth_; }

  // The edit view's direct print (the shell's print request): the current
  // script goes to the default printer without a dialog, which here is a
  // PDF file beside the script ("name.pdf"). False (after "Unable to print
  // to ...") when it cannot be written or no script is open.
  bool PrintDirect();

  // The program's standard streams (null: none): what scripts print goes
  // to out as well as to the Immediate window, and the error of a run that
  // fails to err, as "file(line:column): text" or "Error n: text (line l of
  // procedure)". With answerInputBoxes a script's input box is not shown:
  // its prompt goes to err and it answers with its initial text.
  void SetStandardStreams(std::ostream* out, std::ostream* err, bool answerInputBoxes);

  // Running.
  int RunScript();
  // How the last RunScript went: kRunDone, kRunCannotOpen (no script, or a
  // file it uses cannot be read), kRunSyntaxError or kRunError; kRunDone
  // also while it runs or stops at a statement.
  int LastRunResult() const { return lastRun_; }
  bool IsRunning() const { return engine_->IsRunning(); }
  bool IsInBreak() const { return engine_->IsInBreak(); }
  bool Executing() const { return executing_; }
  // The last error of a run, for the error notice.
  const basic::ErrorInfo& LastError() const { return lastError_; }
  bool HasErrorHelp() const { return !lastError_.helpFile.empty(); }
  std::string GetErrorText() const { return lastError_.description; }
  std::string GetErrorHelpFile() const { return lastError_.helpFile; }
  int GetErrorHelpContext() const { return lastError_.helpContext; }
  // "Macrobench - name" (with " *" when modified).
  std::string GetCaption() const;
  void SetHostName(const std::string& name) { hostName_ = name; }
  // What Debug.Print wrote during the runs.
  const std::vector<std::string>& Output() const { return output_; }

  // EditorHost: busy (-1) while a script executes; asks about modified
  // scripts (Cancel: 1, the window stays).
  int QueryClose() override;
  void OnErrorNotice() override
  {
    if (onErrorNotice) onErrorNotice();
  }

  // The running script's state changed: the Stack and Loaded windows and
  // the watches show it now, then onIdleUpdate (the program's command
  // states).
  void OnIdleUpdate(bool flag) override;
  // A script's dialog is up (entering) or gone: onModalState.
  void OnModalState(bool entering) override
  {
    modal_ += entering ? 1 : (modal_ > 0 ? -1 : 0);
    if (onModalState) onModalState(entering);
  }
  // True while a script's dialog waits for the user.
  bool InModalState() const { return modal_ > 0; }

  // The error notice of a run that failed (the view shows the error dialog).
  std::function<void()> onErrorNotice;
  std::function<void()> onIdleUpdate;
  std::function<void(bool entering)> onModalState;

  // The caption notice (the view shows the caption).
  void OnCaptionNotice() override
  {
    if (onCaptionNotice) onCaptionNotice();
  }
  std::function<void()> onCaptionNotice;
  // After every command and run: the caption notice, then onChanged.
  void NoticeChanged();
  // Called after every command and run; the view updates its toolbar.
  std::function<void()> onChanged;
  // Quick Watch: shows the expression's value; true when the user asked
  // to add it to the watches. The view sets it.
  std::function<bool(const std::string& expression, const std::string& value)> onQuickWatch;
  // The watch expressions and what each shows now.
  const std::vector<std::string>& WatchExpressions() const { return watches_; }
  void AddWatch(const std::string& expression);
  std::string WatchValue(const std::string& expression, std::string* type = nullptr);
  // References: type libraries whose names the scripts use.
  struct TypeLibraryEntry {
    std::string id;    // "{LIBID}#version#0#name"
    std::string name;
  };
  // The type libraries registered on this machine, by name.
  static std::vector<TypeLibraryEntry> RegisteredTypeLibraries();
  const std::vector<std::string>& References() const { return references_; }
  // Adds one reference; false with the reason when it cannot be read.
  bool AddReference(const std::string& id, std::string* why = nullptr);
  // The scripts' references become these (not while a script runs); the
  // reasons of those that cannot be read are in *why, a line each.
  bool SetReferences(const std::vector<std::string>& ids, std::string* why = nullptr);
  // The References command: the view shows the dialog.
  std::function<void()> onReferences;
  // Browse: the methods and properties of the object the expression (the
  // selection or the word at the caret) names, in the stopped script or
  // the current script's module; a message when it names none.
  int Browse(const std::string& expression);
  // Shows what Browse found (the view sets it).
  std::function<void(const std::string& expression, const std::string& type, const std::vector<std::string>& members)>
      onBrowse;
  // A line of the Immediate window run; what it answers.
  std::string RunImmediate(const std::string& line);
  // Asks for a file name (open or save); "" when cancelled. The view sets it.
  std::function<std::string(bool open, const std::string& initial)> askFileName;

private:
  void StoreEditor();   // the editor's text into the current sheet
  void LoadEditor();    // the current sheet into the editor
  int RunCommand(int n);
  int Continue(basic::RunState (basic::Engine::*step)());
  // Runs the engine from a command: the running notice, then `run`, then AfterRun.
  void Execute(const std::function<basic::RunState()>& run);
  void AfterRun(basic::RunState state);
  bool CompileCurrent();
  void RefreshDebugPanes();  // the Watch, Stack and Loaded windows

  std::unique_ptr<basic::EditorWindow> editor_;
  std::unique_ptr<basic::Host> host_;
  std::unique_ptr<basic::Engine> engine_;
  std::vector<Sheet> sheets_;
  int current_ = 0;
  int untitled_ = 0;
  int tabWidth_ = 4;
  bool executing_ = false;
  bool loading_ = false;
  int modal_ = 0;
  int runSheet_ = 0;
  basic::ErrorInfo lastError_;
  std::string hostName_ = "Macrobench";
  std::vector<std::string> output_;
  std::ostream* stdOut_ = nullptr;
  std::ostream* stdErr_ = nullptr;
  bool answerInputBoxes_ = false;
  int lastRun_ = kRunDone;
  std::vector<std::string> watches_;
  std::vector<std::string> references_;
};

// The text of a path as the Sheet menu shows it.
std::string ToDisplayText(const std::string& path);

}  // namespace macrobench
