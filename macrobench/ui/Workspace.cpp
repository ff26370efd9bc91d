/*
 * Keeps a list of open script sheets behind one editor and one Basic engine, and turns command
 * numbers into actions on them. Sheet numbers start at 1, and 0 stands for no sheet. The editor
 * holds the live text of the current sheet only, so StoreEditor must copy it back before the
 * sheet's text is read or another sheet is loaded. Commands pass through ExecuteCommand, which
 * checks IsCommandEnabled before RunCommand acts; a run then goes through CompileCurrent, Execute
 * and AfterRun. While an engine call is on the stack executing_ is true, and much of the code
 * tests it to refuse work that would disturb the run.
 */
#include "macrobenchui/Workspace.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <ostream>
#include <sstream>

#include "afx/CommonDialogs.h"
#include "afx/WinApp.h"
#include "afx/Wnd.h"
#include "basic/Convert.h"
#include "basic/Errors.h"
#include "macrobenchui/Dialogs.h"
#include "win/registry.h"

namespace macrobench {

namespace {
// The host of scripts run from the window: message boxes are the program's,
// Debug.Print goes to the output list, and the windows stay alive.
class WindowScriptHost : public ScriptHost {
public:
  // The output list is held by reference and must outlive the host. The unattended callback
  // returns a stream when input boxes are to be answered without a user, or null when the dialog
  // is to be shown.
  WindowScriptHost(std::vector<std::string>& output, std::function<void(const std::string&)> printed,
                   std::function<void(int)> notice, std::function<std::ostream*()> unattended)
      : output_(output), printed_(std::move(printed)), notice_(std::move(notice)),
        unattended_(std::move(unattended))
  {
  }
  void DebugPrint(const std::string& line) override
  {
    output_.push_back(line);
    if (printed_) printed_(line);
  }
  // The engine is modal while its dialog waits for the user.
  int MsgBox(const std::string& prompt, int buttons, const std::string&) override
  {
    // The two notices bracket the box, so each begin is matched by an end once the user has
    // answered.
    notice_(kNoticeModalBegin);
    // The mask keeps the low twelve bits of what the script passed: 4132 (0x1024) becomes 0x024, a
    // Yes/No box with a question icon, and the system-modal bit 0x1000 is dropped.
    const int answer = AfxMessageBox(prompt.c_str(), UINT(buttons) & 0xFFFu);  // buttons, icon and default button
    notice_(kNoticeModalEnd);
    return answer;
  }
  bool InputBox(const std::string& prompt, const std::string& title, const std::string& initial,
                std::string& answer) override
  {
    // In this branch no dialog opens, so no modal notices are sent, and the script gets the same
    // result as if the user had pressed OK at once.
    if (std::ostream* err = unattended_()) {
      // nobody to answer: the initial text is the answer
      *err << prompt << " [" << initial << "]\n" << std::flush;
      answer = initial;
      return true;
    }
    notice_(kNoticeModalBegin);
    CInputBoxDlg dialog(AfxGetMainWnd());
    dialog.m_title = title;
    dialog.m_prompt = prompt;
    dialog.m_text = initial;
    const bool ok = dialog.DoModal() == IDOK;
    notice_(kNoticeModalEnd);
    // Cancel gives an empty answer whatever was typed; the false result is what tells it apart
    // from an empty text confirmed with OK.
    answer = ok ? dialog.m_text : std::string();
    return ok;
  }
  // Handles waiting window messages from within a run, so commands can arrive while Execute is
  // still on the stack. The tests of executing_ in the workspace deal with that re-entry.
  void Yield() override { AfxPumpMessages(); }

private:
  std::vector<std::string>& output_;
  std::function<void(const std::string&)> printed_;
  std::function<void(int)> notice_;
  std::function<std::ostream*()> unattended_;
};

// The editor's toolbar: the commands of running and debugging.
const std::vector<basic::EditorWindow::ToolButton>& ToolbarButtons()
{
  // Built once, on the first call; the reference stays valid for the life of the program.
  static const std::vector<basic::EditorWindow::ToolButton> buttons = {
      {kCmdRun, "Run\nStart or resume the script"},
      {kCmdPause, "Pause\nPause the script (can resume)"},
      {kCmdEnd, "End\nStop the script (can't resume)"},
      {kCmdToggleBreak, "Toggle Break\nToggle break point"},
      {kCmdQuickWatch, "Quick Watch\nView variables and expressions in the immediate window"},
      {kCmdStepInto, "Step Into\nStep into the next statement"},
      {kCmdStepOver, "Step Over\nStep over the next statement"},
      {kCmdStepOut, "Step Out\nStep out of the current procedure"},
  };
  return buttons;
}

// RunScript starts the procedure Main, so a new code sheet has an empty one. Object and class
// sheets start from kNewModule instead, which has no Main.
const char kNewScript[] = "Sub Main\r\n\r\nEnd Sub\r\n";
const char kNewModule[] = "Option Explicit\r\n";

// Picks the kind from the extension, ignoring case; an unknown or absent extension counts as code.
// A dot followed by a later slash belongs to a folder: "/w.d/a" has no extension, while
// "/w/Shape.CLS" gives Class.
SheetKind KindOfPath(const std::string& path)
{
  const size_t dot = path.rfind('.');
  std::string ext = dot == std::string::npos || path.find('/', dot) != std::string::npos ? "" : path.substr(dot);
  // The cast is needed because tolower is undefined for negative values other than EOF, which a
  // plain char above 127 may have.
  for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
  return ext == ".cls" ? SheetKind::Class : ext == ".obm" ? SheetKind::Object : SheetKind::Code;
}

// Supplies the extension that Save As proposes for an unsaved sheet, such as "(Untitled 1).bas";
// KindOfPath maps each of the three back to its kind.
const char* ExtensionOf(SheetKind kind)
{
  return kind == SheetKind::Class ? ".cls" : kind == SheetKind::Object ? ".obm" : ".bas";
}

// Turns every line break, be it CR, LF or the pair, into one CR LF: "a\nb\rc\r\nd" comes out with
// three CR LF pairs. Text that already uses CR LF is unchanged.
std::string CrLf(const std::string& text)
{
  std::string out;
  // Leaves five percent for added characters, 1000 becoming 1050; a text with more breaks to widen
  // merely makes the string grow again.
  out.reserve(text.size() + text.size() / 20);
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\r') {
      out += "\r\n";
      // Skips the LF of a pair already written; otherwise the next pass would add a second, empty
      // line.
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else if (c == '\n') {
      out += "\r\n";
    } else {
      out += c;
    }
  }
  return out;
}
}  // namespace

std::string ToDisplayText(const std::string& path)
{
  // control characters of a file name are shown as blanks
  std::string out = path;
  // The unsigned cast keeps bytes above 127 out of the test, so UTF-8 names pass unchanged where
  // char is signed. The length stays the same.
  for (char& c : out)
    if (static_cast<unsigned char>(c) < 32) c = ' ';
  return out;
}

// The engine receives the host's pointer and the callbacks use the editor, and members are
// initialized in the order the class declares them, not the order written here. The callbacks
// capture this, so the workspace must stay at one address.
ScriptWorkspace::ScriptWorkspace()
    : editor_(std::make_unique<basic::EditorWindow>()),
      host_(std::make_unique<WindowScriptHost>(output_,
                                               [this](const std::string& line) {
                                                 // what scripts print shows in the Immediate window
                                                 // (the keys stay where they were)
                                                 if (!editor_->PaneShown(basic::EditorWindow::kImmediatePane))
                                                   editor_->ShowPane(basic::EditorWindow::kImmediatePane, true, false);
                                                 editor_->AppendImmediate(line);
                                                 // Flushed after each line so that a reader of the
                                                 // stream sees the output while the script is still
                                                 // running.
                                                 if (stdOut_) *stdOut_ << line << "\n" << std::flush;
                                               },
                                               [this](int code) { Callback1332(code); },
                                               [this]() { return answerInputBoxes_ ? stdErr_ : nullptr; })),
      engine_(std::make_unique<basic::Engine>(host_.get()))
{
  editor_->SetToolbarButtons(ToolbarButtons());
  // The editor's commands take the same gated path as all others, so a button pressed at the wrong
  // moment is refused by ExecuteCommand.
  editor_->onCommand = [this](int n) { ExecuteCommand(n); };
  editor_->isCommandEnabled = [this](int n) { return IsCommandEnabled(n) != 0; };
  editor_->onImmediateLine = [this](const std::string& line) { return RunImmediate(line); };
  // the caption's " *" comes and goes with the text's modified state
  editor_->onModifiedChanged = [this](bool) {
    // LoadEditor also changes the modified state while it swaps texts; loading_ keeps that from
    // being announced as an edit.
    if (!loading_) Callback1332(kNoticeCaption);
  };
  // Each sheet remembers its own breakpoints, but the engine has a single set of line numbers.
  // While a script runs, lines set in another sheet are therefore only stored; passing them on
  // would stop the running script at unrelated lines. CompileCurrent hands them over later.
  editor_->onBreakpointsChanged = [this](const std::vector<int>& lines) {
    if (current_ > 0) sheets_[size_t(current_ - 1)].breakpoints = lines;
    if (current_ == runSheet_ || !engine_->IsRunning()) {
      engine_->ClearBreakpoints();
      for (int l : lines) engine_->SetBreakpoint(l, true);
    }
  };
}

void ScriptWorkspace::NoticeChanged()
{
  Callback1332(kNoticeCaption);
  if (onChanged) onChanged();
}

ScriptWorkspace::~ScriptWorkspace()
{
  // A script stopped in a break is ended here. While executing_ is set the engine's run call is
  // still on the stack, so it is not reset beneath it.
  if (engine_->IsRunning() && !executing_) engine_->Reset();
}

// Copies text, breakpoints and modified state from the editor to the current sheet. The sheet's
// flag is only ever raised here, since the editor's own is cleared afterwards; SaveSheet lowers
// it. During a load nothing is stored, because the editor's content is then in transition.
void ScriptWorkspace::StoreEditor()
{
  if (current_ <= 0 || loading_) return;
  Sheet& s = sheets_[size_t(current_ - 1)];
  s.text = editor_->Text();
  s.modified = s.modified || editor_->IsModified();
  s.breakpoints = editor_->Breakpoints();
  editor_->SetModified(false);
}

// Replaces the editor's content with the current sheet's, or empties it when there is none. What
// the editor held is not kept, so callers that need it call StoreEditor before they change
// current_.
void ScriptWorkspace::LoadEditor()
{
  loading_ = true;
  if (current_ > 0) {
    const Sheet& s = sheets_[size_t(current_ - 1)];
    editor_->SetText(s.text);
    editor_->SetBreakpoints(s.breakpoints);
  } else {
    editor_->SetText("");
    editor_->SetBreakpoints({});
  }
  editor_->SetModified(false);
  loading_ = false;
}

// Number 0 means the current sheet. A sheet not yet saved gives its "(Untitled n)" name, so the
// result is not always a file; a number out of range gives an empty string.
std::string ScriptWorkspace::GetSheetPath(int i) const
{
  if (i == 0) i = current_;
  if (i < 1 || i > GetSheetCount()) return "";
  const Sheet& s = sheets_[size_t(i - 1)];
  return s.path.empty() ? s.name : s.path;
}

bool ScriptWorkspace::IsSheetModified(int i) const
{
  if (i == 0) i = current_;
  if (i < 1 || i > GetSheetCount()) return false;
  // Typing since the last StoreEditor shows only in the editor's flag, so the current sheet needs
  // both tests.
  if (i == current_ && editor_->IsModified()) return true;
  return sheets_[size_t(i - 1)].modified;
}

// Returns the sheet's number, or 0 if none matches. Paths are compared as plain text, so "a.bas"
// and "./a.bas" count as different; unsaved sheets are found by their name, and an empty path
// matches nothing.
int ScriptWorkspace::FindSheet(const std::string& path) const
{
  for (size_t i = 0; i < sheets_.size(); ++i)
    if (!path.empty() && (sheets_[i].path == path || (sheets_[i].path.empty() && sheets_[i].name == path)))
      return int(i) + 1;
  return 0;
}

bool ScriptWorkspace::ShowSheet(int i)
{
  if (i < 1 || i > GetSheetCount()) return false;
  if (i == current_) return true;
  // Storing must come before current_ changes, or the old sheet's text would be written into the
  // new one.
  StoreEditor();
  current_ = i;
  LoadEditor();
  NoticeChanged();
  return true;
}

SheetKind ScriptWorkspace::GetSheetKind(int i) const
{
  if (i == 0) i = current_;
  if (i < 1 || i > GetSheetCount()) return SheetKind::Code;
  return sheets_[size_t(i - 1)].kind;
}

// Resolves the names the current script uses against its own folder: "lib.cls" used by "/w/a.bas"
// becomes "/w/lib.cls", while a name starting with a slash stays as it is. An unsaved sheet counts
// as being in the working directory. The editor's live text is read, so a name just typed is
// included.
std::vector<std::string> ScriptWorkspace::UsesPaths() const
{
  std::vector<std::string> paths;
  if (current_ <= 0) return paths;
  const Sheet& s = sheets_[size_t(current_ - 1)];
  const size_t slash = s.path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : s.path.substr(0, slash);
  const std::string text = current_ > 0 && !loading_ ? editor_->Text() : s.text;
  for (const std::string& name : UsesOf(text)) paths.push_back(!name.empty() && name[0] == '/' ? name : folder + "/" + name);
  return paths;
}

bool ScriptWorkspace::OpenUses()
{
  // The list is made once, before the loop, so it stays that of the script the command started
  // from although LoadScript changes the current sheet. Files opened before a failure stay open.
  for (const std::string& path : UsesPaths()) {
    if (!LoadScript(path)) {
      AfxMessageBox(("Unable to open " + path + ".").c_str(), MB_OK | MB_ICONEXCLAMATION);
      return false;
    }
  }
  return true;
}

void ScriptWorkspace::NewScript(SheetKind kind)
{
  StoreEditor();
  Sheet s;
  s.kind = kind;
  // The counter is not lowered when a sheet closes, so a later new sheet does not get the name of
  // an earlier one.
  s.name = "(Untitled " + std::to_string(++untitled_) + ")";
  s.text = kind == SheetKind::Code ? kNewScript : kNewModule;
  sheets_.push_back(std::move(s));
  current_ = GetSheetCount();
  LoadEditor();
  NoticeChanged();
}

bool ScriptWorkspace::LoadScript(const std::string& path)
{
  // A file already open is shown as it stands, with its unsaved edits, and is not read again.
  if (int at = FindSheet(path)) return ShowSheet(at);
  // a FIFO or a device is refused at once, as the files a script uses are
  std::string text;
  // Reading comes before any change to the sheets, so a failure leaves the current sheet and the
  // editor as they were.
  if (!ReadScriptText(path, text, nullptr)) return false;
  StoreEditor();
  Sheet s;
  s.kind = KindOfPath(path);
  s.path = path;
  s.text = CrLf(text);
  sheets_.push_back(std::move(s));
  current_ = GetSheetCount();
  LoadEditor();
  NoticeChanged();
  return true;
}

// Writes the text to a temporary file beside the target and then renames it over the target, so a
// failed write leaves the former file whole. Being in the same folder keeps both names on one file
// system, which rename needs. False means nothing was saved and the sheet keeps its path and
// modified flag.
bool ScriptWorkspace::SaveSheet(int i, const std::string& path)
{
  if (i < 1 || i > GetSheetCount() || path.empty()) return false;
  if (i == current_) StoreEditor();
  Sheet& s = sheets_[size_t(i - 1)];
  const std::string tmp = path + ".saving";
  {
    std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
    if (!f) return false;
    f << s.text;
    // A full disk may show up only when the buffer is written out, hence the flush before the
    // stream is tested. The block's end closes the file before it is renamed.
    f.flush();
    if (!f) {
      std::remove(tmp.c_str());
      return false;
    }
  }
  if (std::rename(tmp.c_str(), path.c_str()) != 0) {
    std::remove(tmp.c_str());
    return false;
  }
  s.path = path;
  s.modified = false;
  NoticeChanged();
  return true;
}

// Closes a sheet after offering to save it. A script stopped in a break is reset if this is its
// sheet; one that is executing makes the call fail. Cancel, an empty file name or a failed save
// keeps the sheet open.
bool ScriptWorkspace::CloseSheet(int i)
{
  if (i < 1 || i > GetSheetCount()) return false;
  if (engine_->IsRunning() && i == runSheet_) {
    if (executing_) return false;
    engine_->Reset();
  }
  if (IsSheetModified(i)) {
    std::string prompt = "Save changes to " + GetSheetPath(i) + "?";
    int r = AfxMessageBox(prompt.c_str(), MB_YESNOCANCEL);
    if (r == IDCANCEL) return false;
    if (r == IDYES) {
      std::string path = sheets_[size_t(i - 1)].path;
      // The first argument of askFileName is true for opening and false for saving; an empty
      // result means no name was chosen.
      if (path.empty() && askFileName) path = askFileName(false, GetSheetPath(i));
      if (path.empty() || !SaveSheet(i, path)) return false;
    }
  }
  if (i == current_) loading_ = true;
  sheets_.erase(sheets_.begin() + (i - 1));
  loading_ = false;
  // Sheets above the closed one move down by one, so runSheet_ must follow: with sheet 4 running,
  // closing sheet 2 makes it 3.
  if (runSheet_ == i) runSheet_ = 0;
  else if (runSheet_ > i) --runSheet_;
  if (current_ >= i) {
    // When the current sheet closes, the one that takes its number is shown, or the new last one:
    // closing 3 of 4 shows the former 4, closing 4 of 4 shows 3. Closing the only sheet gives 0,
    // and LoadEditor then empties the editor.
    current_ = current_ == i ? std::min(i, GetSheetCount()) : current_ - 1;
    LoadEditor();
  }
  NoticeChanged();
  return true;
}

void ScriptWorkspace::SetTabWidth(int w)
{
  // Widths outside 1 to 8 are ignored; the tab width commands cover the same eight values.
  if (w < 1 || w > 8) return;
  tabWidth_ = w;
  editor_->SetTabWidth(w);
}

// Builds the caption from the host's name and the sheet's file name without its folder: for
// "/w/a.bas" with unsaved edits it ends in " - a.bas *".
std::string ScriptWorkspace::GetCaption() const
{
  std::string c = hostName_;
  if (current_ > 0) {
    std::string p = GetSheetPath(current_);
    size_t slash = p.rfind('/');
    c += " - " + (slash == std::string::npos ? p : p.substr(slash + 1));
    if (IsSheetModified(current_)) c += " *";
  }
  return c;
}

// Returns 0 when the window may close, 1 when the user cancels or a save does not succeed, and -1
// while a script is executing.
int ScriptWorkspace::QueryClose()
{
  if (executing_) return -1;
  for (int i = 1; i <= GetSheetCount(); ++i) {
    if (!IsSheetModified(i)) continue;
    // Brings up the sheet the question is about, and stores the edits of the one shown before.
    ShowSheet(i);
    std::string prompt = "Save changes to " + GetSheetPath(i) + "?";
    int r = AfxMessageBox(prompt.c_str(), MB_YESNOCANCEL);
    if (r == IDCANCEL) return 1;
    if (r == IDYES) {
      std::string path = sheets_[size_t(i - 1)].path;
      if (path.empty() && askFileName) path = askFileName(false, GetSheetPath(i));
      if (path.empty() || !SaveSheet(i, path)) return 1;
    }
  }
  // Done last, so that cancelling one of the questions leaves a script in a break where it was.
  if (engine_->IsRunning()) engine_->Reset();
  return 0;
}

bool ScriptWorkspace::CompileCurrent()
{
  StoreEditor();
  if (current_ <= 0) return false;
  const Sheet& s = sheets_[size_t(current_ - 1)];
  // A copy, so whatever LoadUses does to the source does not reach the sheet's text.
  std::string source = s.text;
  std::string why;
  const size_t slash = s.path.rfind('/');
  if (!LoadUses(*engine_, slash == std::string::npos ? "." : s.path.substr(0, slash), source, &why)) {
    lastError_ = basic::ErrorInfo{};
    lastError_.description = why;
    AfxMessageBox(why.c_str(), MB_OK | MB_ICONEXCLAMATION);
    return false;
  }
  if (!engine_->Compile(source)) {
    const basic::SyntaxError& se = engine_->SyntaxErr();
    lastError_ = basic::ErrorInfo{};
    lastError_.description = se.text;
    lastError_.line = se.line;
    editor_->ShowError(se.line, se.column);
    return false;
  }
  // The engine may still hold the lines of a sheet compiled earlier; they are replaced by this
  // sheet's own.
  engine_->ClearBreakpoints();
  for (int l : s.breakpoints) engine_->SetBreakpoint(l, true);
  runSheet_ = current_;
  return true;
}

int ScriptWorkspace::Browse(const std::string& expression)
{
  // Evaluating an expression needs the engine, which is busy while a script executes. In a break
  // the names are looked up in the stopped script, whichever sheet is shown.
  if (expression.empty() || executing_) return 0;
  // outside a run the names are those of the current script's module
  if (!engine_->IsRunning() && !CompileCurrent()) {
    NoticeChanged();
    return 0;
  }
  basic::Value v;
  std::string error;
  if (!engine_->Evaluate(expression, v, error)) {
    AfxMessageBox((expression + ": " + error).c_str(), MB_OK | MB_ICONEXCLAMATION);
    return 0;
  }
  std::vector<std::string> members;
  basic::Object* object = v.Obj();
  if (!object) {
    AfxMessageBox((expression + " is not an object.").c_str(), MB_OK | MB_ICONEXCLAMATION);
    return 0;
  }
  if (!engine_->MembersOf(v, members)) {
    AfxMessageBox(("The methods and properties of " + expression + " cannot be listed.").c_str(),
                  MB_OK | MB_ICONINFORMATION);
    return 0;
  }
  if (onBrowse) onBrowse(expression, object->TypeName(), members);
  return 1;
}

// Runs one line from the Immediate window and returns the text to show there; a refusal or a
// compile error comes back as text too.
std::string ScriptWorkspace::RunImmediate(const std::string& line)
{
  if (executing_) return "The script is running";
  // outside a run the line runs in the module of the current script
  if (!engine_->IsRunning() && !CompileCurrent()) return lastError_.description;
  std::string output;
  engine_->Immediate(line, output);
  // The line may have changed variables that are being watched.
  RefreshDebugPanes();
  return output;
}

// Walks two levels of the registry, library ids and then the versions below each. A key that
// cannot be opened is passed over, and without the root key the list is empty.
std::vector<ScriptWorkspace::TypeLibraryEntry> ScriptWorkspace::RegisteredTypeLibraries()
{
  std::vector<TypeLibraryEntry> out;
  HKEY root = nullptr;
  if (RegOpenKeyExA(HKEY_CLASSES_ROOT, "TypeLib", 0, KEY_READ, &root) != ERROR_SUCCESS) return out;
  char guid[260];
  for (DWORD i = 0; RegEnumKeyA(root, i, guid, sizeof guid) == ERROR_SUCCESS; ++i) {
    HKEY lib = nullptr;
    if (RegOpenKeyExA(root, guid, 0, KEY_READ, &lib) != ERROR_SUCCESS) continue;
    char version[260];
    for (DWORD v = 0; RegEnumKeyA(lib, v, version, sizeof version) == ERROR_SUCCESS; ++v) {
      char text[260] = {};
      // Must be set anew for every version, since the query overwrites it with the length it
      // returned.
      LONG size = sizeof text;
      // its name, else its id and version
      std::string name = RegQueryValueA(lib, version, text, &size) == ERROR_SUCCESS ? text : "";
      if (name.empty()) name = std::string(guid) + " " + version;
      // For id "{G}", version "1.0" and name "Tools" the entry's first field is "{G}#1.0#0#Tools".
      out.push_back({std::string(guid) + "#" + version + "#0#" + name, name});
    }
    RegCloseKey(lib);
  }
  RegCloseKey(root);
  std::sort(out.begin(), out.end(), [](const TypeLibraryEntry& a, const TypeLibraryEntry& b) { return a.name < b.name; });
  return out;
}

bool ScriptWorkspace::AddReference(const std::string& id, std::string* why)
{
  // The id is recorded only once the engine has accepted it, so a refused reference does not
  // appear in references_.
  if (!engine_->AddReference(id, why)) return false;
  references_.push_back(id);
  return true;
}

bool ScriptWorkspace::SetReferences(const std::vector<std::string>& ids, std::string* why)
{
  if (engine_->IsRunning()) return false;
  // a new engine takes the references chosen (nothing runs, nothing is lost)
  engine_ = std::make_unique<basic::Engine>(host_.get());
  references_.clear();
  bool all = true;
  for (const std::string& id : ids) {
    std::string reason;
    // A refused reference does not stop the others: the reasons are gathered one per line, those
    // accepted stay in force, and the result is false if even one failed.
    if (AddReference(id, &reason)) continue;
    all = false;
    if (why) *why += (why->empty() ? "" : "\n") + reason;
  }
  RefreshDebugPanes();
  return all;
}

void ScriptWorkspace::AddWatch(const std::string& expression)
{
  std::string e = expression;
  while (!e.empty() && (e.back() == ' ' || e.back() == '\r' || e.back() == '\n')) e.pop_back();
  while (!e.empty() && e.front() == ' ') e.erase(e.begin());
  if (e.empty()) return;
  // An expression already in the list is not added twice, but the pane is still shown and
  // refreshed.
  if (std::find(watches_.begin(), watches_.end(), e) == watches_.end()) watches_.push_back(e);
  editor_->ShowPane(basic::EditorWindow::kWatchPane, true);
  RefreshDebugPanes();
}

// Gives the text of a watch row. Angle brackets mark messages that are not values, and strings are
// quoted so that the text "5" differs from the number 5. The type is cleared first, so it is empty
// when there is no value.
std::string ScriptWorkspace::WatchValue(const std::string& expression, std::string* type)
{
  if (type) type->clear();
  if (!engine_->IsInBreak()) return "<not running>";
  basic::Value v;
  std::string error;
  if (!engine_->Evaluate(expression, v, error)) return "<" + error + ">";
  // Turning a value into text can raise a runtime error; it is shown in the row so that one bad
  // watch does not end the refresh of the others.
  try {
    if (type) *type = basic::TypeNameOf(v);
    if (v.IsNull()) return "Null";
    if (v.IsObject() || v.IsArray()) return basic::TypeNameOf(v);
    std::string text = basic::ToStr(v);
    return v.IsString() ? "\"" + text + "\"" : text;
  } catch (const basic::RuntimeError& e) {
    return "<" + e.description + ">";
  }
}

// Rebuilds the watch, stack and loaded panes from scratch. It also runs at each idle update, so in
// a break every watch is evaluated again each time.
void ScriptWorkspace::RefreshDebugPanes()
{
  std::vector<basic::EditorWindow::WatchRow> rows;
  for (const std::string& w : watches_) {
    basic::EditorWindow::WatchRow r;
    r.expression = w;
    r.value = WatchValue(w, &r.type);
    rows.push_back(std::move(r));
  }
  editor_->SetWatches(rows);
  std::vector<std::string> stack;
  if (engine_->IsInBreak()) {
    // the innermost call first, as the engine gives them
    for (const basic::StackEntry& e : engine_->CallStack())
      stack.push_back(e.procedure + " (line " + std::to_string(e.line) + ")");
  }
  editor_->SetPaneLines(basic::EditorWindow::kStackPane, stack);
  std::vector<std::string> loaded;
  for (int i = 1; i <= GetSheetCount(); ++i) {
    std::string p = GetSheetPath(i);
    // Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole name is used.
    loaded.push_back(p.substr(p.rfind('/') + 1) + (i == runSheet_ && (executing_ || engine_->IsRunning()) ? " (running)" : ""));
  }
  editor_->SetPaneLines(basic::EditorWindow::kLoadedPane, loaded);
}

void ScriptWorkspace::OnIdleUpdate(bool)
{
  RefreshDebugPanes();
  if (onIdleUpdate) onIdleUpdate();
}

// Brings the window into line with how the engine stopped. The sheet that ran is shown before a
// line is marked, because the marks go to whatever the editor holds at that moment. After an error
// its own notice goes out before the one that the run has ended.
void ScriptWorkspace::AfterRun(basic::RunState state)
{
  editor_->SetNextStatementLine(0);
  if (state == basic::RunState::Break) {
    if (runSheet_ > 0) ShowSheet(runSheet_);
    editor_->SetNextStatementLine(engine_->CurrentLine());
  } else if (state == basic::RunState::Error) {
    lastError_ = engine_->LastError();
    lastRun_ = kRunError;
    if (stdErr_) *stdErr_ << ErrorLine(lastError_) << "\n" << std::flush;
    if (runSheet_ > 0) ShowSheet(runSheet_);
    if (lastError_.line > 0) editor_->ShowError(lastError_.line, 1);
    Callback1332(0);  // the error notice
  }
  Callback1332(state == basic::RunState::Break ? kNoticeStopped : kNoticeEnded);
  NoticeChanged();
}

int ScriptWorkspace::Continue(basic::RunState (basic::Engine::*step)())
{
  // The smart pointer has no ->* operator, so it is dereferenced before the member pointer is
  // applied. The outcome of the step is left to AfterRun; the 1 only says that it was carried out.
  Execute([&]() { return ((*engine_).*step)(); });
  return 1;
}

// The one place that raises executing_. It is set before the notices, so listeners already find
// the commands of a running script, and lowered before AfterRun, which shows the state of a
// stopped one.
void ScriptWorkspace::Execute(const std::function<basic::RunState()>& run)
{
  executing_ = true;
  Callback1332(kNoticeRunning);
  NoticeChanged();
  basic::RunState st = run();
  executing_ = false;
  AfterRun(st);
}

// Resumes a script in a break, otherwise compiles the current sheet and runs its Main. The result
// 1 means only that the script was started; how it went is in lastRun_, which begins as done and
// is changed by a failure here or in AfterRun.
int ScriptWorkspace::RunScript()
{
  if (executing_) return 0;
  lastRun_ = kRunDone;
  if (engine_->IsInBreak()) return Continue(&basic::Engine::Continue);
  if (!CompileCurrent()) {
    if (current_ <= 0) {
      lastRun_ = kRunCannotOpen;
    } else if (lastError_.line == 0) {
      // a file it uses could not be read or compiled: its box said why
      lastRun_ = lastError_.description.rfind("Unable to open", 0) == 0 ? kRunCannotOpen : kRunSyntaxError;
    } else {
      lastRun_ = kRunSyntaxError;
      if (stdErr_)
        *stdErr_ << GetSheetPath(current_) << "(" << lastError_.line << ":" << engine_->SyntaxErr().column
                 << "): " << lastError_.description << "\n" << std::flush;
    }
    NoticeChanged();
    return 0;
  }
  lastError_ = basic::ErrorInfo{};
  Execute([this]() { return engine_->Run("Main"); });
  return 1;
}

// The streams are kept as bare pointers and must stay alive while set; null turns one off. Input
// boxes are answered without a user only if the flag is set and there is an error stream.
void ScriptWorkspace::SetStandardStreams(std::ostream* out, std::ostream* err, bool answerInputBoxes)
{
  stdOut_ = out;
  stdErr_ = err;
  answerInputBoxes_ = answerInputBoxes;
}

// Prints without asking for a name, replacing the extension: "/w/a.bas" gives "/w/a.pdf". A dot in
// a folder's name is left alone, so "/w.d/a" gives "/w.d/a.pdf".
bool ScriptWorkspace::PrintDirect()
{
  if (current_ <= 0) return false;
  StoreEditor();
  const std::string script = GetSheetPath(current_);
  std::string pdf = script;
  const size_t dot = pdf.rfind('.');
  if (dot != std::string::npos && pdf.find('/', dot) == std::string::npos) pdf.erase(dot);
  pdf += ".pdf";
  if (!editor_->PrintToPdf(pdf, script.substr(script.rfind('/') + 1))) {
    AfxMessageBox(("Unable to print to " + pdf + ".").c_str(), MB_OK | MB_ICONEXCLAMATION);
    return false;
  }
  return true;
}

int ScriptWorkspace::IsCommandEnabled(int n) const
{
  const bool running = engine_->IsRunning();
  const bool sheet = current_ > 0;
  if (modal_ > 0) return 0;  // the script's dialog waits for the user
  // Two states matter here: executing_ holds while the engine call is on the stack, running also
  // covers a break. So Pause needs the first, End accepts both, and the step commands are refused
  // only during execution.
  switch (n) {
  case kCmdNew: case kCmdOpen: case kCmdNewCode: case kCmdNewObject: case kCmdNewClass: return !executing_;
  case kCmdOpenUses: return sheet && !executing_ && !UsesPaths().empty();
  case kCmdSave: case kCmdSaveAs: case kCmdPrint: return sheet;
  case kCmdPrintSetup: return 1;
  // Only a code sheet can be started, but in a break the command resumes the script whichever kind
  // of sheet is shown.
  case kCmdRun: return sheet && !executing_ && (GetSheetKind(0) == SheetKind::Code || engine_->IsInBreak());
  case kCmdPause: return executing_;
  case kCmdEnd: return running;
  case kCmdStepInto: case kCmdStepOver: case kCmdStepToCursor: return sheet && !executing_;
  case kCmdStepOut: case kCmdSetNext: case kCmdShowNext: return engine_->IsInBreak() && !executing_;
  case kCmdToggleBreak: case kCmdClearBreaks: return sheet;
  case kCmdCloseSheet: return sheet && !executing_;
  case kCmdCloseAll: return GetSheetCount() > 0 && !executing_;
  case kCmdUndo: return sheet && editor_->CanUndo();
  case kCmdRedo: return sheet && editor_->CanRedo();
  case kCmdFont: return 1;
  case kCmdImmediate: case kCmdWatch: case kCmdStack: case kCmdLoaded: case kCmdAlwaysSplit: return 1;
  case kCmdReferences: return !running;
  case kCmdAddWatch: case kCmdBrowse: return sheet && !executing_;
  case kCmdQuickWatch: return engine_->IsInBreak() && !executing_;
  default:
    // The nine numbers after kCmdCloseAll stand for the first nine sheets, the eight after
    // kCmdTabWidth for the widths 1 to 8.
    if (n > kCmdCloseAll && n <= kCmdCloseAll + 9) return n - kCmdCloseAll <= GetSheetCount();
    if (n > kCmdTabWidth && n <= kCmdTabWidth + 8) return 1;
    return 0;
  }
}

int ScriptWorkspace::IsCommandChecked(int n) const
{
  // The four pane commands are numbered in the order of the panes, so the difference is the pane's
  // index.
  if (n >= kCmdImmediate && n <= kCmdLoaded) return editor_->PaneShown(n - kCmdImmediate);
  if (n == kCmdAlwaysSplit) return editor_->IsSplit();
  if (n > kCmdTabWidth && n <= kCmdTabWidth + 8) return n - kCmdTabWidth == tabWidth_;
  if (n > kCmdCloseAll && n <= kCmdCloseAll + 9) return n - kCmdCloseAll == current_;
  return 0;
}

int ScriptWorkspace::ExecuteCommand(int n)
{
  // RunCommand indexes sheets_ with current_ - 1 unchecked for save, print and others; this test
  // is what ensures that a sheet is open.
  if (!IsCommandEnabled(n)) return 0;
  int r = RunCommand(n);
  NoticeChanged();
  return r;
}

int ScriptWorkspace::RunCommand(int n)
{
  switch (n) {
  case kCmdNew: case kCmdNewCode: NewScript(); return 1;
  case kCmdNewObject: NewScript(SheetKind::Object); return 1;
  case kCmdNewClass: NewScript(SheetKind::Class); return 1;
  case kCmdOpenUses: return OpenUses() ? 1 : 0;
  case kCmdOpen: {
    std::string path = askFileName ? askFileName(true, "") : "";
    if (path.empty()) return 0;
    if (!LoadScript(path)) {
      AfxMessageBox(("Unable to open " + path + ".").c_str(), MB_OK | MB_ICONEXCLAMATION);
      return 0;
    }
    return 1;
  }
  case kCmdSave: {
    std::string path = sheets_[size_t(current_ - 1)].path;
    // Calls RunCommand directly, without the gate, which holds because both commands are enabled
    // under the same condition.
    if (path.empty()) return RunCommand(kCmdSaveAs);
    if (!SaveSheet(current_, path)) {
      AfxMessageBox(("Unable to save " + path + ".").c_str(), MB_OK | MB_ICONEXCLAMATION);
      return 0;
    }
    return 1;
  }
  case kCmdSaveAs: {
    const Sheet& now = sheets_[size_t(current_ - 1)];
    const std::string initial = now.path.empty() ? now.name + ExtensionOf(now.kind) : now.path;
    std::string path = askFileName ? askFileName(false, initial) : "";
    if (path.empty()) return 0;
    if (!SaveSheet(current_, path)) {
      AfxMessageBox(("Unable to save " + path + ".").c_str(), MB_OK | MB_ICONEXCLAMATION);
      return 0;
    }
    return 1;
  }
  case kCmdPrint: {
    StoreEditor();
    std::string pdf = askFileName ? askFileName(false, GetSheetPath(current_) + ".pdf") : "";
    if (pdf.empty()) return 0;
    std::string title = GetSheetPath(current_);
    title = title.substr(title.rfind('/') + 1);
    if (!editor_->PrintToPdf(pdf, title)) {
      AfxMessageBox(("Unable to print to " + pdf + ".").c_str(), MB_OK | MB_ICONEXCLAMATION);
      return 0;
    }
    return 1;
  }
  case kCmdPrintSetup: {
    CPrintDialog dialog(TRUE);
    dialog.DoModal();
    return 1;
  }
  case kCmdRun: return RunScript();
  case kCmdPause: engine_->RequestPause(); return 1;
  case kCmdEnd:
    // During execution the run call is still on the stack, so ending can only be requested, and
    // AfterRun tidies up once it returns. In a break no such call is pending: the engine is reset
    // directly, and the marker and notice are dealt with here.
    if (executing_) engine_->RequestEnd();
    else {
      engine_->Reset();
      editor_->SetNextStatementLine(0);
      Callback1332(kNoticeReset);
    }
    return 1;
  case kCmdStepInto:
  case kCmdStepOver:
    if (!engine_->IsInBreak()) {
      if (!CompileCurrent()) return 0;
      Execute([this]() { return engine_->StepInto(); });  // stops at the first statement
      return 1;
    }
    return Continue(n == kCmdStepInto ? &basic::Engine::StepInto : &basic::Engine::StepOver);
  case kCmdStepOut: return Continue(&basic::Engine::StepOut);
  case kCmdStepToCursor: {
    // runs (or goes on) until the statement of the caret's line
    const int line = editor_->CaretLine();
    const bool starting = !engine_->IsInBreak();
    if (starting) {
      if (!CompileCurrent()) return 0;
      lastError_ = basic::ErrorInfo{};
    }
    // The target is a temporary breakpoint in the engine alone. If the user already had one on
    // that line it must survive, hence had; otherwise it is removed as soon as the run returns,
    // even if the script stopped elsewhere or ended.
    const bool had = engine_->HasBreakpoint(line);
    engine_->SetBreakpoint(line, true);
    Execute([&]() {
      basic::RunState st = starting ? engine_->Run("Main") : engine_->Continue();
      if (!had) engine_->SetBreakpoint(line, false);
      return st;
    });
    return 1;
  }
  // The marker moves only if the engine accepts the line; the comma expression then yields 1.
  case kCmdSetNext: return engine_->SetNextStatement(editor_->CaretLine()) ? (editor_->SetNextStatementLine(editor_->CaretLine()), 1) : 0;
  case kCmdShowNext: editor_->SetCaret(engine_->CurrentLine(), 1); return 1;
  case kCmdToggleBreak: editor_->ToggleBreakpoint(editor_->CaretLine()); return 1;
  // The handler is called explicitly with an empty list so that the sheet, and the engine where it
  // applies, drop their breakpoints too.
  case kCmdClearBreaks: editor_->SetBreakpoints({}); if (editor_->onBreakpointsChanged) editor_->onBreakpointsChanged({}); return 1;
  case kCmdUndo: editor_->Undo(); return 1;
  case kCmdRedo: editor_->Redo(); return 1;
  case kCmdImmediate: case kCmdWatch: case kCmdStack: case kCmdLoaded: {
    const int pane = n - kCmdImmediate;
    editor_->ShowPane(pane, !editor_->PaneShown(pane));
    RefreshDebugPanes();
    return 1;
  }
  case kCmdAddWatch: AddWatch(editor_->WordAtCaret()); return 1;
  case kCmdAlwaysSplit: editor_->SetSplit(!editor_->IsSplit()); return 1;
  case kCmdReferences:
    if (onReferences) onReferences();
    return 1;
  case kCmdBrowse: return Browse(editor_->WordAtCaret());
  case kCmdQuickWatch: {
    const std::string e = editor_->WordAtCaret();
    if (e.empty()) return 0;
    std::string type;
    const std::string value = WatchValue(e, &type);
    // A true result from the hook asks for the expression to be kept as a watch; without a hook
    // nothing is added.
    if (onQuickWatch ? onQuickWatch(e, value) : false) AddWatch(e);
    return 1;
  }
  case kCmdCloseSheet: return CloseSheet(current_) ? 1 : 0;
  case kCmdCloseAll:
    // Goes from the last sheet to the first and stops at the first refusal; sheets closed by then
    // stay closed.
    while (GetSheetCount() > 0)
      if (!CloseSheet(GetSheetCount())) return 0;
    return 1;
  default:
    if (n > kCmdCloseAll && n <= kCmdCloseAll + 9) return ShowSheet(n - kCmdCloseAll) ? 1 : 0;
    if (n > kCmdTabWidth && n <= kCmdTabWidth + 8) {
      SetTabWidth(n - kCmdTabWidth);
      return 1;
    }
    return 0;
  }
}

}  // namespace macrobench
