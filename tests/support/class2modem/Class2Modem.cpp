// The command side of the test modem: the AT command line, the Class 2 and
// Class 2.0 parameters and the result codes. The fax procedures are in
// Class2Transmit.cpp and Class2Receive.cpp.
#include "class2modem/Class2Modem.h"

#include <algorithm>
#include <unistd.h>

#include <cctype>
#include <cstdio>

namespace qvx::test {

namespace {
// Class 2 names of the parameters and commands whose Class 2.0 name differs.
const std::map<std::string, std::string> kClass2Names = {
    {"FLID", "FLI"}, {"FDIS", "FIS"}, {"FDCC", "FCC"}, {"FPTS", "FPS"}, {"FBOR", "FBO"},
    {"FPHCTO", "FCT"}, {"FK", "FKS"}, {"FMFR", "FMI"}, {"FMDL", "FMM"}, {"FREV", "FMR"},
    {"FCIG", "FPI"}, {"FSPL", "FSP"}, {"FMINSP", "FMS"}, {"FAXERR", "FHS"}};
// Names only one class knows.
const char* const kClass2Only[] = {"FBUG", "FRBC", "FWDFC", "FLNFC", "FVRFC", "FREL", "FECM",
                                   "FTBC", "FBADLIN", "FBADMUL", "FCTCRTY", "FK"};
// Class 2.0-only names: extended() refuses them while the modem is in Class 2.
const char* const kClass20Only[] = {"FIP", "FNR", "FIE", "FPP", "FRY", "FBU", "FAP", "FIT", "FLP", "FNS", "FEA",
                                    "FPA", "FSA", "FCS"};
// Settable parameters (by Class 2.0 name) and their initial values.
const std::map<std::string, std::string> kDefaults = {
    {"FLI", ""}, {"FCR", "0"}, {"FAA", "0"}, {"FBO", "0"}, {"FCT", "1E"}, {"FPS", "1"},
    {"FCQ", "0"}, {"FPI", ""}, {"FSP", "0"}, {"FMS", "0"}, {"FNR", "0,0,0,0"}, {"FLO", "1"},
    {"FIE", "0"}, {"FPP", "0"}, {"FRY", "0"}, {"FBU", "0"}, {"FAP", "0,0,0"}, {"FIT", "0,0"},
    {"FLP", "0"}, {"FNS", ""}, {"FEA", "0"}, {"FPA", ""}, {"FSA", ""}, {"FBUG", "0"},
    {"FRBC", "0"}, {"FWDFC", "0"}, {"FLNFC", "0"}, {"FVRFC", "0"}, {"FREL", "0"}, {"FECM", "0"},
    {"FTBC", "0"}, {"FBADLIN", "0"}, {"FBADMUL", "0"}, {"FCTCRTY", "0"}};
// These values are quoted when queried, unquoted when set, and report the range "(20)(32-127)" on
// the test form.
const char* const kStringParams[] = {"FLI", "FPI", "FNS", "FPA", "FSA"};
const char* const kReadOnly[] = {"FHS", "FCS", "FMI", "FMM", "FMR"};

// Linear search over a pointer range. The template below takes N from the array type, so callers
// pass a plain array.
bool contains(const char* const* list, size_t n, const std::string& s) {
  return std::find(list, list + n, s) != list + n;
}
template <size_t N>
bool contains(const char* const (&list)[N], const std::string& s) {
  return contains(list, N, s);
}

// The cast to unsigned char keeps std::toupper defined for bytes above 127.
std::string upper(std::string s) {
  for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Strips one pair of surrounding quotes only when both ends are quotes: "\"ABC\"" gives "ABC",
// while a lone "\"" is kept, because of the size check.
std::string unquote(const std::string& v) {
  if (v.size() >= 2 && v.front() == '"' && v.back() == '"') return v.substr(1, v.size() - 2);
  return v;
}
}  // namespace

// inner_ is built on innerCh_ before that channel has a descriptor; the body sets both descriptors
// and the stop flag before the worker thread starts.
Class2Modem::Class2Modem(const std::string& innerDevice, Class2ModemOptions options)
    : options_(std::move(options)), dte_(options_.linkPath), inner_(innerCh_) {
  dteCh_.setFd(dte_.masterFd());
  innerCh_.setFd(openRawDevice(innerDevice));
  dteCh_.setStopFlag(&stop_);
  innerCh_.setStopFlag(&stop_);
  params_ = kDefaults;
  resendLeft_ = options_.resendPages;
  inner_.setTrace(options_.trace);
  // S2 starts at 43, the ASCII code of '+'.
  sreg_[2] = 43;
  // Started last, so run() sees every member already set.
  thread_ = std::thread([this] { run(); });
}

// Setting stop_ makes any pending channel wait throw ModemStopped, which ends run(); joining
// before closing the inner descriptor keeps the thread off a closed descriptor.
Class2Modem::~Class2Modem() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
  ::close(innerCh_.fd());
}

// Returns a copy under the lock because the modem thread appends to the log while tests read it.
std::vector<std::string> Class2Modem::commands() const {
  std::lock_guard lock(logMutex_);
  return commands_;
}

std::string Class2Modem::pageEnds() const {
  std::lock_guard lock(logMutex_);
  return pageEnds_;
}

std::string& Class2Modem::param(const std::string& name) { return params_[name]; }

// Reads the first character of the field at index in the comma-separated FNR value: with
// "0,1,1,0", index 2 is '1', so true. An empty or missing field gives false.
bool Class2Modem::reportFlag(int index) const {
  if (!c20()) return true;  // Class 2 always reports
  const std::string& fnr = params_.at("FNR");
  int field = 0;
  for (size_t i = 0; i < fnr.size(); ++i) {
    if (fnr[i] == ',') ++field;
    else if (field == index) return fnr[i] != '0';
  }
  return false;
}

// Sets up the inner modem as echo off, verbose, results on, Class 1, then serves commands until a
// stop throws ModemStopped, which ends the thread quietly.
void Class2Modem::run() {
  try {
    inner_.command("ATE0V1Q0");
    inner_.command("AT+FCLASS=1");
    for (;;) idleStep();
  } catch (const ModemStopped&) {
  }
}

void Class2Modem::idleStep() {
  // In a session the inner modem's output waits for the procedure that
  // expects it; only the DTE is watched.
  const bool inSession = connected_ || rxNext_ != RxNext::None;
  const int who = inSession ? (dteCh_.fill(200) || !dteCh_.pending().empty() ? 1 : 0)
                            : waitEither(dteCh_, innerCh_, 200);
  // Each byte is echoed as it is taken. On CR, the text before "AT" (found case-insensitively) is
  // dropped, and a line without "AT" gets no result at all.
  if (who == 1) {
    while (!dteCh_.pending().empty()) {
      const char c = char(dteCh_.pending().front());
      dteCh_.pending().pop_front();
      if (echo_) dteCh_.write(std::uint8_t(c));
      if (c == '\r') {
        const std::string line = cmdLine_;
        cmdLine_.clear();
        const size_t at = upper(line).find("AT");
        if (at != std::string::npos) execute(line.substr(at));
        // Bytes left pending are handled on the next step, after inSession has been checked again.
        return;  // a command may have started a session: look again
      }
      // Backspace and DEL edit the line; LF and other control bytes are dropped.
      if (c == '\b' || c == 0x7F) {
        if (!cmdLine_.empty()) cmdLine_.pop_back();
      } else if (c != '\n' && std::uint8_t(c) >= 0x20) {
        cmdLine_.push_back(c);
      }
    }
  } else if (who == 2) {
    // Idle: the inner modem reports rings.
    const std::string l = inner_.readLine(100);
    // rings_ counts up until endSession resets it. With S0 above zero, the modem answers by itself
    // on that ring, but only in a fax class.
    if (l == "RING") {
      ++rings_;
      result("RING");
      if (sreg_[0] > 0 && rings_ >= sreg_[0] && isFax()) answer();
    }
  }
}

// Quiet mode suppresses results but not tracing. A text not in the numeric table, such as an
// unexpected dial reply, is sent as 4, the ERROR code.
void Class2Modem::result(const char* text) {
  if (options_.trace) std::fprintf(stderr, "class2modem -> %s\n", text);
  if (quiet_) return;
  if (verbose_) {
    dteCh_.write(std::string("\r\n") + text + "\r\n");
    return;
  }
  static const std::map<std::string, int> codes = {{"OK", 0}, {"CONNECT", 1}, {"RING", 2}, {"NO CARRIER", 3},
                                                   {"ERROR", 4}, {"NO DIALTONE", 6}, {"BUSY", 7},
                                                   {"NO ANSWER", 8}};
  const auto it = codes.find(text);
  dteCh_.write(std::to_string(it == codes.end() ? 4 : it->second) + "\r");
}

// Information text is written even in quiet mode; verbose mode adds a leading CRLF.
void Class2Modem::info(const std::string& text) {
  if (options_.trace) std::fprintf(stderr, "class2modem -> %s\n", text.c_str());
  dteCh_.write(verbose_ ? "\r\n" + text + "\r\n" : text + "\r\n");
}

void Class2Modem::report(const char* c2, const char* c20name, const std::string& value) {
  info(std::string(c20() ? c20name : c2) + value);
}

// Class 2 prints decimal; Class 2.0 pads to two digits and turns codes from 100 into "A" plus the
// rest. For example, 1 gives "01", 100 gives "A0", and 105 gives "A5".
std::string Class2Modem::hangupText(int code) const {
  char buf[24];
  if (!c20()) std::snprintf(buf, sizeof buf, "%d", code);
  else if (code >= 100) std::snprintf(buf, sizeof buf, "A%d", code - 100);
  else std::snprintf(buf, sizeof buf, "%02d", code);
  return buf;
}

// Executes one command line ("AT" and what follows).
void Class2Modem::execute(const std::string& line) {
  if (options_.trace) std::fprintf(stderr, "class2modem <- %s\n", line.c_str());
  {
    std::lock_guard lock(logMutex_);
    commands_.push_back(line);
  }
  // Parsing starts after the two letters "AT"; number() consumes digits at i and yields 0 when
  // none follow, so "ATE" means E0.
  size_t i = 2;
  auto number = [&]() {
    int v = 0;
    while (i < line.size() && std::isdigit(static_cast<unsigned char>(line[i]))) v = v * 10 + (line[i++] - '0');
    return v;
  };
  while (i < line.size()) {
    const char c = char(std::toupper(static_cast<unsigned char>(line[i++])));
    switch (c) {
      case ' ':
      case ';':
        break;
      case 'E': echo_ = number() != 0; break;
      case 'Q': quiet_ = number() != 0; break;
      case 'V': verbose_ = number() != 0; break;
      // Accepted and ignored, with their digits consumed.
      case 'X': case 'L': case 'M': case 'B': case 'W': case 'Y': number(); break;
      case 'I': {
        const int n = number();
        info(n == 3 ? "Quorvex test modem (spandsp inside)" : "QVX2");
        break;
      }
      // Z resets the echo, verbose and quiet modes, the class and the parameters, but leaves S
      // registers and the ring count as they are.
      case 'Z':
        number();
        echo_ = true, verbose_ = true, quiet_ = false;
        cls_ = Cls::Data;
        params_ = kDefaults;
        fis_ = fcc_ = FaxParams{};
        break;
      case '&': {
        // Skips the letter after '&' (as in "&F0") before its digits.
        if (i < line.size()) ++i;
        number();
        break;
      }
      case '\\': case '%':
        if (i < line.size()) ++i;
        number();
        break;
      case 'S': {
        const int reg = number();
        if (i < line.size() && line[i] == '?') {
          ++i;
          char buf[24];
          // Registers from 100 up read as "000" and writes to them are ignored, since sreg_ has
          // 100 entries. "S0?" prints three padded digits.
          std::snprintf(buf, sizeof buf, "%03d", reg < 100 ? sreg_[reg] : 0);
          info(buf);
        } else if (i < line.size() && line[i] == '=') {
          ++i;
          const int v = number();
          if (reg < 100) sreg_[reg] = v;
        } else {
          // Neither '?' nor '=' after the number: ERROR, and the rest of the line is dropped
          // without OK.
          result("ERROR");
          return;
        }
        break;
      }
      case 'H':
        number();
        if (connected_ || rxNext_ != RxNext::None) endSession();
        break;
      // A and D end the line without OK; answer() and dial() send their own results, and
      // everything after D is the number.
      case 'A':
        if (!isFax()) {
          result("ERROR");
          return;
        }
        answer();
        return;
      case 'D':
        if (!isFax()) {
          result(cls_ == Cls::Data ? "NO CARRIER" : "ERROR");
          return;
        }
        dial(line.substr(i));
        return;
      case 'O':
        number();
        result("NO CARRIER");
        return;
      case '+': {
        size_t j = i;
        while (j < line.size() && (std::isalnum(static_cast<unsigned char>(line[j])))) ++j;
        const std::string name = upper(line.substr(i, j - i));
        char form = ' ';
        std::string value;
        // Forms: '?' read, 't' test ("=?"), '=' set, ' ' bare. The set value runs to a ';' outside
        // quotes and keeps the quotes, so +FLI="A;B";+FCR=1 gives "\"A;B\"" first.
        if (j < line.size() && line[j] == '?') {
          form = '?';
          ++j;
        } else if (j + 1 < line.size() && line[j] == '=' && line[j + 1] == '?') {
          form = 't';
          j += 2;
        } else if (j < line.size() && line[j] == '=') {
          form = '=';
          ++j;
          bool quoted = false;
          while (j < line.size() && (quoted || line[j] != ';')) {
            if (line[j] == '"') quoted = !quoted;
            value.push_back(line[j++]);
          }
        }
        i = j;
        // Session commands answer for themselves and end the line.
        if (name == "FDT" || name == "FDR" || name == "FET" || name == "FKS" || name == "FK") {
          if (!isFax() || (name == "FK" && c20())) {
            result("ERROR");
            return;
          }
          if (name == "FDT") fdt();
          else if (name == "FDR") fdr();
          else if (name == "FET") {
            // +FET is only taken after a page ended with ETX; digits 0, 1, 2 map to MPS, EOM, EOP.
            // Either way the line ends here without a further OK.
            if (!awaitingFet_ || value.empty() || value[0] < '0' || value[0] > '2') {
              result("ERROR");
            } else {
              awaitingFet_ = false;
              fet(value[0] == '0' ? Ppm::MPS : value[0] == '1' ? Ppm::EOM : Ppm::EOP);
            }
          } else {  // +FKS / +FK: end the session
            // +FKS answers OK even without a call; the calling side also sends DCN before hanging
            // up, and hang-up code 2 is reported.
            if (connected_) {
              if (caller_) inner_.sendFrames({HdlcFrame{0x13, std::uint8_t(fcf::DCN | 1), {}}});
              inner_.hangUp();
              endSession();
              lastHangup_ = 2;
              report("+FHNG:", "+FHS:", hangupText(2));
            }
            result("OK");
          }
          return;
        }
        if (!extended(name, form, value)) {
          result("ERROR");
          return;
        }
        break;
      }
      default:
        result("ERROR");
        return;
    }
  }
  // OK comes only when every command on the line succeeded.
  result("OK");
}

bool Class2Modem::classCommand(char form, const std::string& value) {
  if (form == 't') {
    info(options_.classList);
    return true;
  }
  if (form == '?') {
    info(cls_ == Cls::Data ? "0" : cls_ == Cls::One ? "1" : cls_ == Cls::Two ? "2" : "2.0");
    return true;
  }
  if (form != '=') return false;
  // Only the classes the modem offers are accepted.
  std::string list = "," + options_.classList + ",";
  if (list.find("," + value + ",") == std::string::npos) return false;
  cls_ = value == "0" ? Cls::Data : value == "1" ? Cls::One : value == "2" ? Cls::Two : Cls::TwoZero;
  return true;
}

bool Class2Modem::extended(const std::string& rawName, char form, const std::string& value) {
  if (rawName == "FCLASS") return classCommand(form, value);
  if (!isFax()) return false;
  // Names of the other class are unknown, as on real modems.
  std::string name = rawName;
  // In Class 2.0 the Class 2 spellings are refused. In Class 2 the 2.0 spellings are refused, and
  // Class 2 names are mapped to their 2.0 storage names, e.g. FDCC to FCC.
  if (c20()) {
    if (kClass2Names.count(rawName) || contains(kClass2Only, rawName)) return false;
  } else {
    if (contains(kClass20Only, rawName)) return false;
    for (const auto& [c2name, c20name] : kClass2Names)
      if (rawName == c20name) return false;  // the Class 2.0 spelling
    if (kClass2Names.count(rawName)) name = kClass2Names.at(rawName);
    else if (!contains(kClass2Only, rawName) && !kDefaults.count(rawName) && rawName != "FLO") return false;
    if (name == "FKS") return false;
  }
  // Resets the parameters as Z does, but keeps the class and the echo and result settings.
  if (name == "FIP" && c20() && (form == ' ' || form == '=')) {  // back to the initial parameters
    params_ = kDefaults;
    fis_ = fcc_ = FaxParams{};
    return true;
  }
  if (name == "FIS" || name == "FCC") {
    FaxParams& p = name == "FIS" ? fis_ : fcc_;
    if (form == 't') {
      info(c20() ? "(0,1),(0-5),(0-2),(0-2),0,0,0,(0-7),0" : "(0,1),(0-5),(0-2),(0-2),0,0,0,(0-7)");
      return true;
    }
    if (form == '?') {
      info(formatParams(p, c20()));
      return true;
    }
    if (form == '=') {
      if (!applyParams(value, p)) return false;
      // Setting FCC also replaces FIS. During a call placed by this modem, the next +FDT trains
      // and sends a new DCS.
      if (name == "FCC") fis_ = fcc_;  // the session may use what the modem may do
      if (connected_ && caller_) needTraining_ = true;  // new parameters: new DCS
      return true;
    }
    return false;
  }
  if (name == "FMI" || name == "FMM" || name == "FMR") {
    if (form != '?' && form != ' ') return false;
    info(name == "FMI" ? "Quorvex" : name == "FMM" ? "Class 2/2.0 test modem" : "1.0");
    return true;
  }
  if (name == "FHS" || name == "FCS") {
    if (form != '?') return false;
    // Before any hang-up lastHangup_ is -1, which max() shows as code 0.
    info(name == "FHS" ? hangupText(std::max(0, lastHangup_.load())) : formatParams(session_, c20()));
    return true;
  }
  if (!kDefaults.count(name)) return false;
  // The ranges are fixed texts, not the limits of each parameter.
  if (form == 't') {
    info(contains(kStringParams, name) ? "(20)(32-127)" : "(0-255)");
    return true;
  }
  if (form == '?') {
    info(contains(kStringParams, name) ? "\"" + param(name) + "\"" : param(name));
    return true;
  }
  // A bare name without '=' is refused.
  if (form != '=' || contains(kReadOnly, name)) return false;
  // Non-string values are stored as typed, without checking, so "+FCR=1" stores "1".
  param(name) = contains(kStringParams, name) ? unquote(value) : value;
  return true;
}

}  // namespace qvx::test
