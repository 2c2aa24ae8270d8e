/*
 * Runs the command line from a static table of command definitions, which drives the help text,
 * the argument counts and the options each command accepts. UnfurlMain first handles --version and
 * help, then finds the command and lets --help anywhere before "--" win. It then parses options
 * and positional arguments into a TUnfurlCommand and checks counts and option combinations, and
 * only then calls the command's Run function. Exceptions from Run become one-line messages on err
 * plus an exit code; for grep they always give 2. A run that succeeded but counted damage returns
 * 3.
 */
#include "cli/UnfurlMain.h"

#include <exception>
#include <stdexcept>

#include "cli/Commands.h"
#include "common/VTStrUtils.h"
#include "layers/VTLayer.h"
#include "platform/VTPlatform.h"
#include "translate/VTCodePages.h"
#include "xmit/VTXMIParser.h"

int CmdCreate(const TUnfurlCommand& c, TOutput& out);  // cli/CreateCommand.cpp

namespace {

// The line end extract writes by default: the platform's own.
#ifdef _WIN32
#define VT_DEFAULT_EOL L"crlf"
#else
// Pasted into extract's help text by string-literal concatenation, so the help names this build's
// default.
#define VT_DEFAULT_EOL L"lf"
#endif

// MinArgs and MaxArgs count the positional arguments after the command name, options excluded; an
// Options entry ending in '=' marks an option that takes a value. Run is called only after parsing
// and every check have passed.
struct TCommandDef {
  const wchar_t* Name;
  size_t MinArgs;
  size_t MaxArgs;
  std::vector<std::wstring> Options;
  const wchar_t* Synopsis;
  // Help lines after the synopsis.
  std::vector<std::wstring> Help;
  int (*Run)(const TUnfurlCommand&, TOutput&);
};

// Built on first use as a function-local static; its order is the order in which the usage text
// lists the commands.
const std::vector<TCommandDef>& Commands() {
  static const std::vector<TCommandDef> kCommands = {
      {L"info", 1, 2, {L"--json", L"--salvage"}, L"info FILE [PATH] [--json] [--salvage]",
       {L"Shows the data set name, organisation, record format, LRECL, unload type, member",
        L"or record count, the origin node and user, and the message the transmission carries.",
        L"  --json     the same as one JSON object",
        L"  --salvage  read what a damaged file still holds (see 'unfurl help extract')"},
       CmdInfo},
      {L"list", 1, 2, {L"--json", L"--salvage"}, L"list FILE [PATH] [--json] [--salvage]",
       {L"Shows the member list with the members' statistics (of a sequential data set: what",
        L"it is and how many records it holds).",
        L"  --json     one JSON object per member, statistics as numbers and ISO dates",
        L"  --salvage  read what a damaged file still holds (see 'unfurl help extract')"},
       CmdList},
      {L"show", 2, 2, {L"--native", L"--hex", L"--raw", L"--salvage"},
       L"show FILE MEMBER [--native] [--hex] [--raw] [--salvage]",
       {L"Shows a member's records as text, translated from EBCDIC. MEMBER may be PATH/MEMBER,",
        L"a member of a layer inside FILE, or a ZIP entry that is no layer (shown as its bytes).",
        L"  --native   the records' bytes as they are, untranslated",
        L"  --hex      one hex dump of the member's data",
        L"  --raw      the member's host bytes, unchanged, to standard output",
        L"  --salvage  read what a damaged file still holds (see 'unfurl help extract')"},
       CmdShow},
      {L"records", 1, 2, {L"--hex"}, L"records FILE [PATH] [--hex]",
       {L"Shows the records of a sequential data set as text, translated from EBCDIC.",
        L"  --hex      a hex dump of every record"},
       CmdRecords},
      {L"dump", 1, 2, {}, L"dump FILE [PATH]",
       {L"Shows a hex dump of every logical record of the file, control records included."},
       CmdDump},
      {L"tree", 1, 2, {L"--json", L"--salvage"}, L"tree FILE [PATH] [--json] [--salvage]",
       {L"Shows every layer of the file as an indented tree: ZIP entries, tape files, data",
        L"sets and the members that hold further layers, with what each one is.",
        L"  --json     the same as one JSON object, layers nested under \"children\"",
        L"  --salvage  read what a damaged file still holds (see 'unfurl help extract')"},
       CmdTree},
      {L"extract", 1, 2,
       {L"--subdir", L"--raw", L"--recursive", L"--no-times", L"--strip", L"--unnum", L"--manifest",
        L"--salvage"},
       L"extract FILE [DIR] [--subdir] [--raw] [--recursive] [--eol lf|crlf] [--strip] [--unnum] "
       L"[--no-times] [--manifest] [--salvage]",
       {L"Writes every member to a file in DIR (default: the current folder), named after the",
        L"member with an extension for its content; a sequential data set becomes one text",
        L"file with the dump of its records.",
        L"  --subdir     into a subfolder of DIR named after the data set",
        L"  --raw        every member as its host bytes (.bin); a sequential data set's records",
        L"               one after another (.bin), variable-length ones with their descriptors",
        L"  --recursive  every layer: a nested library, a tape's data sets and a ZIP archive's",
        L"               layers each become a folder (named after the data set), other ZIP",
        L"               entries files; each data set's folder gets a manifest (--manifest)",
        L"  --utf8       text files in UTF-8, keeping every character the table gives",
        L"  --eol E      text lines end with lf or crlf (default: this system's, " VT_DEFAULT_EOL L")",
        L"  --strip      text lines without their trailing blanks",
        L"  --unnum      without the sequence numbers in columns 73-80 of an FB 80 member, where",
        L"               every record of the member has one",
        L"  --no-times   files keep the time of their writing: by default a member's file gets",
        L"               the change time of its ISPF statistics (local time), other files the",
        L"               transmission's time",
        L"  --manifest   writes unfurl-manifest.json beside the files: the data set's attributes,",
        L"               origin, each member's file, aliases and statistics",
        L"  --salvage    read what a damaged file still holds: each damaged place is told on",
        L"               standard error with the members it lost or cut; a member cut short is",
        L"               written with \".partial\" after its name; exit code 3 when anything was",
        L"               lost (also for info, list, show and tree)"},
       CmdExtract},
      {L"grep", 2, 100000,
       {L"-i", L"-F", L"-E", L"-w", L"-n", L"-l", L"-c", L"-a", L"-r", L"--recursive", L"--json"},
       L"grep PATTERN FILE... [PATH] [-i] [-F] [-w] [-l] [-c] [-a] [-r] [--json] [--color=WHEN]",
       {L"Searches every member of the files' data sets for PATTERN and prints each matching",
        L"line as FILE/MEMBER:LINE:TEXT (layers in between: FILE/LAYER/MEMBER:LINE:TEXT).",
        L"PATTERN is an ECMAScript regular expression (C++ std::regex) unless -F is given. Text",
        L"members are searched in their translated text; other members are skipped unless -a.",
        L"A last argument that names no file is a PATH inside each FILE.",
        L"  -i         ignore case",
        L"  -F         PATTERN is a fixed string",
        L"  -E         PATTERN is a regular expression (the default)",
        L"  -w         match whole words only",
        L"  -n         show line numbers (the default)",
        L"  -l         show only the members that match",
        L"  -c         show the number of matching lines of every member searched",
        L"  -a         search members that are not text too, their host bytes and their",
        L"             translated bytes; a match shows its offset: MEMBER:@OFFSET:TEXT",
        L"  -r, --recursive  search the layers below too: nested libraries, tape files, ZIP",
        L"             entries",
        L"  --json     one JSON object per line of output",
        L"  --color=WHEN  colour the output: auto (on a terminal, the default), always, never",
        L"Exit codes: 0 a line matched, 1 none did, 2 an error (as grep)."},
       CmdGrep},
      {L"create", 2, 2,
       {L"--dsn=", L"--recfm=", L"--lrecl=", L"--blksize=", L"--from=", L"--to=", L"--message=",
        L"--binary", L"--truncate", L"--substitute"},
       L"create SOURCE OUT.xmi [--dsn NAME] [--recfm FB|VB|U] [--lrecl N] [--blksize N] [--from NODE.USER] "
       L"[--to NODE.USER] [--binary] [--truncate] [--substitute] [--message FILE]",
       {L"Writes an XMIT file that TSO RECEIVE accepts: a folder becomes a library (one member per",
        L"file, named after the file without its extension; an unfurl-manifest.json in it gives",
        L"names, aliases and statistics), a file a sequential data set. Text files (CR LF or LF",
        L"line ends, the ANSI code page, or UTF-8) are translated to EBCDIC. Nothing is written",
        L"when a name, a line or a character cannot be stored.",
        L"  --dsn NAME        the data set name (default: USER.SOURCE)",
        L"  --recfm FB|VB|U   the record format (default FB; U implies --binary)",
        L"  --lrecl N         the record length (default: FB 80, VB 255)",
        L"  --blksize N       the block size (default: half a 3390 track, 27920 for FB 80)",
        L"  --from NODE.USER  the sender (default: LOCAL and the login name)",
        L"  --to NODE.USER    the addressee (default: the sender)",
        L"  --binary          files hold host bytes: FB records of LRECL, VB records each after",
        L"                    its 4-byte descriptor, U blocks of at most BLKSIZE",
        L"  --truncate        cut lines longer than a record and member names longer than 8;",
        L"                    pad a last partial binary record with zeros",
        L"  --substitute      characters the code page lacks become '?'",
        L"  --message FILE    a text file sent ahead of the data set as the message",
        L"With --utf8 text files are read as UTF-8 (a file that starts with a BOM always is)."},
       CmdCreate},
      {L"codepages", 0, 0, {}, L"codepages",
       {L"Lists the EBCDIC code pages whose translation tables are built in, for --codepage."},
       CmdCodePages},
  };
  return kCommands;
}

// Linear search by exact, case-sensitive name; returns null when nothing matches, which the
// callers turn into usage errors.
const TCommandDef* FindCommand(const std::wstring& name) {
  for (const TCommandDef& c : Commands()) {
    if (name == c.Name) return &c;
  }
  return nullptr;
}

// The translation options, which every command that reads a file takes.
const wchar_t* const kTranslationHelp[] = {
    L"  --codepage N   translate with the built-in table of EBCDIC code page N (see 'unfurl codepages')",
    L"  --table FILE   translate with the table file FILE (.ilm)",
    L"  --utf8         text in UTF-8, keeping characters the ANSI code page lacks",
};
// Options that take a value, given after '=' or as the next argument; they are accepted only by
// commands that take a file.
const wchar_t* const kValueOptions[] = {L"--table", L"--codepage"};

// A command with at least one required positional argument reads a file, so it also gets the
// translation options and --utf8; in the table only codepages has MinArgs 0.
bool TakesFile(const TCommandDef& c) { return c.MinArgs > 0; }

bool IsHelp(const std::wstring& a) { return a == L"--help" || a == L"-h"; }
// A lone "-" is no option, so it stays a positional argument.
bool IsOption(const std::wstring& a) { return a.size() > 1 && a[0] == L'-'; }

void Usage(TOutput& out) {
  out.Line(L"usage: unfurl COMMAND FILE [ARGUMENTS] [OPTIONS]");
  out.Line(L"");
  out.Line(L"Reads XMIT files (TSO TRANSMIT output), also inside ZIP archives, AWS/HET tape");
  out.Line(L"images, TERSE files and members that are XMIT files themselves. Commands:");
  // The synopses come from the table, so a command added there appears in the usage without
  // further change.
  for (const TCommandDef& c : Commands()) out.Line(std::wstring(L"  unfurl ") + c.Synopsis);
  out.Line(L"  unfurl help [COMMAND]");
  out.Line(L"  unfurl --version");
  out.Line(L"");
  out.Line(L"Options of every command that reads a file:");
  for (const wchar_t* l : kTranslationHelp) out.Line(l);
  out.Line(L"");
  out.Line(L"PATH names a layer inside FILE: ZIP entries, tape files (by name or number) and");
  out.Line(L"members that hold a layer, joined by \"/\" (FILE/PATH works too). See 'unfurl tree'.");
  out.Line(L"Options may stand anywhere after the command; \"--\" ends them.");
  out.Line(L"Exit codes: 0 success, 1 the file could not be read or processed, 2 usage error,");
  out.Line(L"3 a damaged file read with --salvage lost something (grep: 0 a line matched, 1 none");
  out.Line(L"did, 2 an error).");
}

void CommandHelp(const TCommandDef& c, TOutput& out) {
  out.Line(std::wstring(L"usage: unfurl ") + c.Synopsis);
  out.Line(L"");
  for (const std::wstring& l : c.Help) out.Line(l);
  // Commands that take no file, such as codepages, get no translation options in their help.
  if (TakesFile(c))
    for (const wchar_t* l : kTranslationHelp) out.Line(l);
}

// The version the build was made with (major.minor.patch).
std::wstring VersionText() { return vtstr::AsciiToWide(VT_VERSION); }

// Always returns ueUsage, so callers can return its result directly; with helpCmd "extract --help"
// the line ends "(see 'unfurl extract --help')".
int UsageError(TOutput& err, const std::wstring& prefix, const std::wstring& what,
               const std::wstring& helpCmd) {
  err.Line(prefix + L": " + what + L" (see 'unfurl " + helpCmd + L"')");
  return ueUsage;
}

// A message as one line: line ends inside it become blanks.
std::wstring OneLine(std::wstring s) {
  // Line ends become blanks so that err gets exactly one line per failure; the blanks left by a
  // final line end are then trimmed.
  for (wchar_t& ch : s) {
    if (ch == L'\n' || ch == L'\r') ch = L' ';
  }
  while (!s.empty() && s.back() == L' ') s.pop_back();
  return s;
}

int Failure(TOutput& err, std::wstring file, std::string what) {
  // The exception text arrives as UTF-8; an empty message after trimming is reported as "unknown
  // error". Both the name and the message pass through VisibleText, since either can carry
  // characters from the command line or from the file read.
  std::wstring msg = VisibleText(OneLine(vtplatform::FromUtf8(what)));
  if (msg.empty()) msg = L"unknown error";
  err.Line(L"unfurl: " + VisibleText(file) + L": " + msg);
  return ueFailed;
}

}  // namespace

int UnfurlMain(const std::vector<std::wstring>& args, TOutput& out, TOutput& err) {
  // No arguments at all is a usage error, and the usage then goes to err rather than out.
  if (args.empty()) {
    Usage(err);
    return ueUsage;
  }
  const std::wstring& name = args[0];
  // --version and help are tested before the command table, so no option parsing applies to them.
  if (name == L"--version" || name == L"version") {
    if (args.size() > 1)
      return UsageError(err, L"unfurl " + name, L"unexpected argument '" + args[1] + L"'", L"--help");
    out.Line(std::wstring(L"unfurl ") + VersionText());
    return ueSuccess;
  }
  // "unfurl -h" and "unfurl help" print the usage to out and succeed, unlike a call with no
  // arguments.
  if (IsHelp(name) || name == L"help") {
    if (args.size() == 1) {
      Usage(out);
      return ueSuccess;
    }
    // More than one word after help finds no command, so "help extract list" reports "unknown
    // command 'extract'".
    const TCommandDef* c = args.size() == 2 ? FindCommand(args[1]) : nullptr;
    if (c == nullptr) {
      return UsageError(err, L"unfurl help", L"unknown command '" + args[1] + L"'", L"--help");
    }
    CommandHelp(*c, out);
    return ueSuccess;
  }
  const TCommandDef* def = FindCommand(name);
  if (def == nullptr) {
    // An unknown first word that looks like an option gets its own message: "-x" gives "unknown
    // option '-x'".
    if (IsOption(name)) {
      return UsageError(err, L"unfurl", L"unknown option '" + name + L"'", L"--help");
    }
    return UsageError(err, L"unfurl", L"unknown command '" + name + L"'", L"--help");
  }

  const std::wstring prefix = std::wstring(L"unfurl ") + def->Name;
  const std::wstring helpCmd = std::wstring(def->Name) + L" --help";
  // Help wins over every other mistake on the line.
  for (size_t i = 1; i < args.size() && args[i] != L"--"; ++i) {
    if (IsHelp(args[i])) {
      CommandHelp(*def, out);
      return ueSuccess;
    }
  }
  TUnfurlCommand cmd;
  cmd.Name = def->Name;
  cmd.Err = &err;
  const bool isGrep = cmd.Name == L"grep";
  // grep's colour setting is set to auto before parsing, so --color always has one of its three
  // words.
  if (isGrep) cmd.Values[L"--color"] = L"auto";
  bool optionsEnded = false;
  // Each argument is classified in turn: "--", grep's bundled short options, grep's colour option,
  // other options, and otherwise a positional argument. After "--" every argument is positional, a
  // second "--" included.
  for (size_t i = 1; i < args.size(); ++i) {
    const std::wstring& a = args[i];
    if (!optionsEnded && a == L"--") {
      optionsEnded = true;
    } else if (!optionsEnded && isGrep && a.size() > 2 && a[0] == L'-' && a[1] != L'-') {
      // Short options together, as grep takes them: -in is -i -n.
      for (size_t k = 1; k < a.size(); ++k) {
        // Each letter is checked alone: "-in" becomes -i and -n, while "-iz" is rejected as
        // "unknown option '-z'".
        const std::wstring o = std::wstring(L"-") + a[k];
        bool known = false;
        for (const std::wstring& d : def->Options) known = known || d == o;
        if (!known) return UsageError(err, prefix, L"unknown option '" + o + L"'", helpCmd);
        cmd.Options.insert(o);
      }
    } else if (!optionsEnded && isGrep && (a.compare(0, 7, L"--color") == 0 || a.compare(0, 8, L"--colour") == 0)) {
      // "--color" alone means auto and "--color=always" means always; a longer word such as
      // "--colorful" has the key "--colorful" and is rejected as unknown.
      const size_t eq = a.find(L'=');
      const std::wstring key = a.substr(0, eq);
      const std::wstring v = eq == std::wstring::npos ? std::wstring(L"auto") : a.substr(eq + 1);
      if (key != L"--color" && key != L"--colour")
        return UsageError(err, prefix, L"unknown option '" + a + L"'", helpCmd);
      if (v != L"auto" && v != L"always" && v != L"never")
        return UsageError(err, prefix, L"--color takes auto, always or never, not '" + v + L"'", helpCmd);
      cmd.Values[L"--color"] = v;
    } else if (!optionsEnded && IsOption(a)) {
      // --table FILE, --table=FILE, and the same for --codepage.
      const std::wstring key = a.substr(0, a.find(L'='));
      bool valued = false;
      // --table and --codepage take values only for commands that read a file; an entry such as
      // "--dsn=" in the command's own list marks a value option (key "--dsn" plus "="); --eol
      // takes a value only for extract.
      for (const wchar_t* o : kValueOptions) valued = valued || (TakesFile(*def) && key == o);
      for (const std::wstring& d : def->Options) valued = valued || d == key + L"=";  // "--dsn=": takes a value
      valued = valued || (key == L"--eol" && def->Name == std::wstring(L"extract"));
      if (valued) {
        std::wstring v;
        // The value is the text after '=' when given inline, otherwise the next argument, which is
        // consumed even if it looks like an option: "--table --json" sets --table to "--json".
        if (key.size() < a.size()) {
          v = a.substr(key.size() + 1);
        } else if (i + 1 < args.size()) {
          v = args[++i];
        }
        // An empty value, from "--table=" or from a value option at the end of the line, is a
        // usage error.
        if (v.empty()) return UsageError(err, prefix, key + L" needs a value", helpCmd);
        cmd.Values[key] = v;
        continue;
      }
      // --utf8 is accepted by every command that reads a file, in addition to the options in its
      // own list.
      bool known = TakesFile(*def) && a == L"--utf8";
      for (const std::wstring& o : def->Options) known = known || o == a;
      if (!known) return UsageError(err, prefix, L"unknown option '" + a + L"'", helpCmd);
      cmd.Options.insert(a);
    } else {
      cmd.Args.push_back(a);
    }
  }
  // Only two names are ever needed, because no command's MinArgs exceeds 2: too few arguments
  // reports FILE when none were given and MEMBER otherwise (PATTERN and FILE for grep).
  if (cmd.Args.size() < def->MinArgs) {
    static const wchar_t* kNames[] = {L"FILE", L"MEMBER"};
    static const wchar_t* kGrepNames[] = {L"PATTERN", L"FILE"};
    const wchar_t* const* names = isGrep ? kGrepNames : kNames;
    return UsageError(err, prefix, std::wstring(L"missing ") + names[cmd.Args.size() < 1 ? 0 : 1],
                      helpCmd);
  }
  // The first surplus argument is named: "show F M X" reports "unexpected argument 'X'".
  if (cmd.Args.size() > def->MaxArgs) {
    return UsageError(err, prefix, L"unexpected argument '" + cmd.Args[def->MaxArgs] + L"'",
                      helpCmd);
  }
  // Checked only for show, the one command that has all three of these options.
  if (cmd.Has(L"--raw") && def->Name == std::wstring(L"show") &&
      (cmd.Has(L"--hex") || cmd.Has(L"--native"))) {
    return UsageError(err, prefix, L"--raw cannot be combined with --hex or --native", helpCmd);
  }

  // --eol was accepted above only for extract, so in practice this check concerns extract alone.
  if (cmd.Values.count(L"--eol") && cmd.Values[L"--eol"] != L"lf" && cmd.Values[L"--eol"] != L"crlf")
    return UsageError(err, prefix, L"--eol takes lf or crlf, not '" + cmd.Values[L"--eol"] + L"'", helpCmd);
  if (cmd.Values.count(L"--table") && cmd.Values.count(L"--codepage")) {
    return UsageError(err, prefix, L"--table and --codepage cannot be combined", helpCmd);
  }
  if (cmd.Values.count(L"--codepage")) {
    const std::wstring& n = cmd.Values[L"--codepage"];
    const uint8_t* data;
    size_t len;
    // The text must pass vtstr::IsNumeric and be at most five characters long before std::stoi
    // parses it, which keeps the parse within int range. It must also name a built-in table; the
    // hint then points to "unfurl codepages".
    if (!vtstr::IsNumeric(n) || n.size() > 5 || !ShippedTableData(std::stoi(n), data, len)) {
      return UsageError(err, prefix, L"no built-in table for code page '" + n + L"'",
                        L"codepages");
    }
  }

  // Failure messages name the first argument; a command that has no arguments is reported under
  // the program's name.
  const std::wstring file = cmd.Args.empty() ? std::wstring(L"unfurl") : cmd.Args[0];
  // Set before Run so that every line the command writes uses the chosen encoding.
  out.SetUtf8(cmd.Has(L"--utf8"));
  // A load that stopped at damage can be read again by the salvage load.
  bool salvageable = false;
  // A hint is offered only for a command that knows --salvage and was run without it.
  for (const std::wstring& o : def->Options) salvageable = salvageable || o == L"--salvage";
  salvageable = salvageable && !cmd.Has(L"--salvage");
  const auto hint = [salvageable](const std::string& m) {
    // A message that mentions an offset counts as damage unless it also mentions text mode; for
    // example "bad block at offset 80" gains "; use --salvage to recover what can be read".
    const bool damage = m.find("offset ") != std::string::npos && m.find("text mode") == std::string::npos;
    return salvageable && damage ? m + "; use --salvage to recover what can be read" : m;
  };
  try {
    int rc = def->Run(cmd, out);
    // Flushed here and in each handler so that output already produced reaches its stream before
    // the exit code is returned or err reports a failure.
    out.Flush();
    // Damage counted during a run turns a success into ueDamaged; a failing code stays as the
    // command returned it.
    if (cmd.Damaged > 0 && rc == ueSuccess) rc = ueDamaged;
    return rc;
  } catch (const EVTLayerError& e) {
    // A failure inside a layer names the layer.
    out.Flush();
    // A layer error names its own layer path in place of the FILE argument.
    const int rc = Failure(err, e.Path(), hint(e.Message()));
    return isGrep ? ueUsage : rc;  // grep's errors are 2, as grep's
  } catch (const std::exception& e) {
    // EXMITError, the platform's EVTPlatformError, EUnfurlError and any other failure.
    out.Flush();
    // grep takes many files, so its errors are reported under "grep"; other commands name their
    // FILE argument.
    const int rc = Failure(err, isGrep ? std::wstring(L"grep") : file, hint(e.what()));
    return isGrep ? ueUsage : rc;
  }
}
