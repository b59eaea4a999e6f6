/*
 * Turns a JSON reply script into the steps the game server plays. Parse hands the document to
 * Reader, which walks down through rules, steps and typed body values, passing each part's path
 * along so that an error can name it. The first problem throws ScriptError, so a partly read
 * script is not returned. Value ranges are checked here, and the server relies on them when it
 * builds packets. Find later picks the steps for a received command.
 */
#include "tools/halldev/reply_script.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <limits>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

#include "net/cmd_data.h"
#include "net/global_def.h"
#include "net/net_error.h"
#include "core/text_encoding.h"

namespace halldev {
namespace {

using nlohmann::json;

// Reads one script, naming the place of every error ("replies[2].steps[0].send.body[1]").
class Reader {
 public:
  explicit Reader(std::string origin) : origin_(std::move(origin)) {}

  // An empty where stands for the whole document and is left out of the message. For example:
  // reply script a.json: replies[2].on: missing "main".
  [[noreturn]] void Fail(const std::string& where, const std::string& why) const {
    throw ScriptError("reply script " + origin_ + ": " + (where.empty() ? "" : where + ": ") + why);
  }

  // Refuses unknown names, so a misspelt field is an error rather than silently ignored. It does
  // not ask for missing fields; callers check those.
  void OnlyFields(const json& object, const std::string& where,
                  const std::set<std::string>& known) const {
    if (!object.is_object()) Fail(where, "must be an object");
    for (const auto& [key, value] : object.items())
      if (!known.contains(key)) Fail(where, "unknown field \"" + key + "\"");
  }

  std::int64_t Integer(const json& value, const std::string& where, std::int64_t min,
                       std::int64_t max) const {
    // The unsigned test comes first because converting a value above the signed 64-bit range would
    // wrap: 18446744073709551615 would turn into -1 and pass a range that allows negatives. The
    // cast of max needs it to be zero or more. A number written as 5.0 is a float and is refused.
    const bool fits = value.is_number_integer() &&
                      !(value.is_number_unsigned() &&
                        value.get<std::uint64_t>() > static_cast<std::uint64_t>(max)) &&
                      value.get<std::int64_t>() >= min && value.get<std::int64_t>() <= max;
    if (!fits)
      Fail(where, "must be an integer from " + std::to_string(min) + " to " + std::to_string(max));
    return value.get<std::int64_t>();
  }

  std::uint16_t Code(const json& object, const char* field, const std::string& where) const {
    auto it = object.find(field);
    if (it == object.end()) Fail(where, std::string("missing \"") + field + "\"");
    return static_cast<std::uint16_t>(Integer(*it, where + "." + field, 0, 65535));
  }

  std::vector<std::uint8_t> Hex(const json& value, const std::string& where) const {
    if (!value.is_string()) Fail(where, "must be a string of hexadecimal byte pairs");
    std::string digits;
    // Spaces go before the digits are paired, so "0a ff" and "0aff" both give the bytes 0A FF.
    // Other white space is refused.
    for (char c : value.get<std::string>())
      if (c != ' ') digits += c;
    // The unsigned char parameter matters: isxdigit is undefined for the negative values that a
    // plain char can hold for non-ASCII text.
    if (digits.size() % 2 != 0 || !std::all_of(digits.begin(), digits.end(), [](unsigned char c) {
          return std::isxdigit(c) != 0;
        }))
      Fail(where, "must be a string of hexadecimal byte pairs");
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 0; i < digits.size(); i += 2)
      bytes.push_back(static_cast<std::uint8_t>(std::stoi(digits.substr(i, 2), nullptr, 16)));
    return bytes;
  }

  // The body is packed, the layout every received command is read with.
  std::vector<std::uint8_t> Body(const json& values, const std::string& where) const {
    if (!values.is_array()) Fail(where, "must be an array of typed values");
    net::CCmdData body(net::CCmdData::STYLE_NO_FILL);
    for (std::size_t i = 0; i < values.size(); ++i) {
      const std::string at = where + "[" + std::to_string(i) + "]";
      try {
        // Values are appended in array order, which is therefore their order in the packet body. A
        // value that overflows the body is reported with its own index.
        PushValue(body, values[i], at);
      } catch (const net::CmdDataError& error) {
        Fail(at, std::string("the body does not fit a packet (") + error.what() + ")");
      }
    }
    const auto& bytes = body.getDataBuffer();
    // Takes just the first getDataSize() bytes, the part of the buffer that has been filled.
    return {bytes.begin(), bytes.begin() + body.getDataSize()};
  }

  // A value is an object whose key names its type, such as {"ushort": 7}. Strings are handled
  // first because they have a second field, "len"; the other types must have exactly one.
  void PushValue(net::CCmdData& body, const json& value, const std::string& where) const {
    if (!value.is_object() || value.empty()) Fail(where, "must be an object like {\"int\": 5}");
    if (value.contains("string")) {
      OnlyFields(value, where, {"string", "len"});
      const json& v = value["string"];
      if (!v.is_string()) Fail(where, "\"string\" must be a text");
      auto len = value.find("len");
      if (len == value.end()) Fail(where, "a string needs its field length \"len\"");
      const auto field = static_cast<int>(Integer(*len, where + ".len", 0, 8184));
      // The length is compared after encoding, because a character can take several bytes in
      // GB18030: a two-character Chinese text usually needs 4.
      const auto encoded = core::EncodeGB18030(v.get<std::string>());
      if (encoded.size() > static_cast<std::size_t>(field))
        Fail(where, "the text takes " + std::to_string(encoded.size()) +
                        " bytes in GB18030, more than its field of " + std::to_string(field));
      // The rest of the field stays zero: "abc" with len 8 becomes three text bytes and five
      // zeros. A text that fills its field exactly is accepted and has no zero after it.
      std::vector<std::uint8_t> bytes(field, 0);
      std::copy(encoded.begin(), encoded.end(), bytes.begin());
      body.pushdata(bytes, field, 1);
      return;
    }
    if (value.size() != 1) Fail(where, "must hold exactly one typed value");
    const std::string type = value.begin().key();
    const json& v = value.begin().value();
    using Limits = std::numeric_limits<std::int64_t>;
    // Each range matches the type pushed, so the casts lose nothing: 256 is refused as a byte
    // instead of becoming 0.
    if (type == "byte") {
      body.pushbyte(static_cast<std::uint8_t>(Integer(v, where, 0, 255)));
    } else if (type == "bool") {
      if (!v.is_boolean()) Fail(where, "\"bool\" must be true or false");
      body.pushbool(v.get<bool>());
    } else if (type == "short") {
      body.pushshort(static_cast<std::int16_t>(Integer(v, where, -32768, 32767)));
    } else if (type == "ushort") {
      body.pushushort(static_cast<std::uint16_t>(Integer(v, where, 0, 65535)));
    } else if (type == "int") {
      body.pushint(static_cast<std::int32_t>(Integer(v, where, INT32_MIN, INT32_MAX)));
    } else if (type == "uint") {
      body.pushuint(static_cast<std::uint32_t>(Integer(v, where, 0, UINT32_MAX)));
    } else if (type == "long") {
      // The range is the whole signed 64-bit type, so Integer refuses just non-integers and larger
      // unsigned values.
      body.pushlong(Integer(v, where, Limits::min(), Limits::max()));
    } else if (type == "float" || type == "double") {
      if (!v.is_number()) Fail(where, "\"" + type + "\" must be a number");
      type == "float" ? body.pushfloat(v.get<float>()) : body.pushdouble(v.get<double>());
    } else if (type == "bytes") {
      const auto bytes = Hex(v, where);
      // An empty byte string adds nothing to the body.
      if (!bytes.empty()) body.pushdata(bytes, static_cast<std::int32_t>(bytes.size()), 1);
    } else {
      Fail(where, "unknown value type \"" + type +
                      "\" (byte, bool, short, ushort, int, uint, long, float, double, string, "
                      "bytes)");
    }
  }

  // The first of send, delayMs, garbage and close that is present decides the kind, and OnlyFields
  // then refuses leftovers: {"delayMs": 5, "close": true} fails on "close".
  Step ReadStep(const json& step, const std::string& where) const {
    Step result;
    if (!step.is_object()) Fail(where, "must be an object");
    if (step.contains("send")) {
      // One set serves twice: these names are allowed beside "send", and finding them inside it
      // gives a more helpful error.
      static const std::set<std::string> kFaults = {"splitAt", "badCheckCode", "packetSize",
                                                    "cutAt"};
      std::set<std::string> stepFields = kFaults;
      stepFields.insert("send");
      OnlyFields(step, where, stepFields);
      const json& send = step["send"];
      const std::string at = where + ".send";
      // Must run before the field check on send, which would call a misplaced fault just an
      // unknown field.
      for (const std::string& fault : kFaults)
        if (send.is_object() && send.contains(fault))
          Fail(at, "\"" + fault + "\" goes beside \"send\" in the step, not inside it");
      OnlyFields(send, at, {"main", "sub", "body"});
      result.kind = Step::Kind::kSend;
      result.mainCmd = Code(send, "main", at);
      result.subCmd = Code(send, "sub", at);
      if (send.contains("body")) result.body = Body(send["body"], at + ".body");
      // Checked again on the finished body, since this limit is the packet's and Pieces copies the
      // body without a check of its own.
      if (result.body.size() > static_cast<std::size_t>(net::GlobalDef::SOCKET_PACKET))
        Fail(at + ".body", "has " + std::to_string(result.body.size()) +
                               " bytes; a packet body has at most " +
                               std::to_string(net::GlobalDef::SOCKET_PACKET));
      if (step.contains("splitAt")) {
        const json& offsets = step["splitAt"];
        if (!offsets.is_array()) Fail(where + ".splitAt", "must be an array of byte offsets");
        // Offsets count from the start of the packet, head included. They begin at 1 because a
        // split at 0 would leave an empty first piece.
        for (std::size_t i = 0; i < offsets.size(); ++i)
          result.faults.splitAt.push_back(static_cast<int>(
              Integer(offsets[i], where + ".splitAt[" + std::to_string(i) + "]", 1, 8191)));
        // Pieces walks the packet forward and skips an offset that does not lie beyond the last
        // one, so a script's 10, 4 must become 4, 10.
        std::sort(result.faults.splitAt.begin(), result.faults.splitAt.end());
      }
      if (step.contains("badCheckCode")) {
        if (!step["badCheckCode"].is_boolean()) Fail(where + ".badCheckCode", "must be a bool");
        result.faults.badCheckCode = step["badCheckCode"].get<bool>();
      }
      // The whole 16-bit range is allowed, since the value is meant to disagree with the packet's
      // real size.
      if (step.contains("packetSize"))
        result.faults.packetSize =
            static_cast<int>(Integer(step["packetSize"], where + ".packetSize", 0, 65535));
      // Unlike a split, a cut may be 0, which sends none of the packet.
      if (step.contains("cutAt"))
        result.faults.cutAt = static_cast<int>(Integer(step["cutAt"], where + ".cutAt", 0, 8192));
    } else if (step.contains("delayMs")) {
      OnlyFields(step, where, {"delayMs"});
      result.kind = Step::Kind::kDelay;
      result.delayMs = static_cast<int>(Integer(step["delayMs"], where + ".delayMs", 0, 600000));
    } else if (step.contains("garbage")) {
      OnlyFields(step, where, {"garbage"});
      result.kind = Step::Kind::kGarbage;
      result.body = Hex(step["garbage"], where + ".garbage");
    } else if (step.contains("close")) {
      OnlyFields(step, where, {"close"});
      // A "close": false is refused rather than read as a step that does nothing.
      if (step["close"] != true) Fail(where + ".close", "must be true");
      result.kind = Step::Kind::kClose;
    } else {
      Fail(where, "must hold one of \"send\", \"delayMs\", \"garbage\", \"close\"");
    }
    return result;
  }

  // Keeps the script's order, which is the order the session runs the steps in. An empty array is
  // allowed.
  std::vector<Step> Steps(const json& steps, const std::string& where) const {
    if (!steps.is_array()) Fail(where, "must be an array of steps");
    std::vector<Step> result;
    for (std::size_t i = 0; i < steps.size(); ++i)
      result.push_back(ReadStep(steps[i], where + "[" + std::to_string(i) + "]"));
    return result;
  }

  // The four fields are optional: one that is absent leaves the member at the default ReplyScript
  // gives it, so {} is a valid script without rules.
  ReplyScript Script(const json& document) const {
    OnlyFields(document, "", {"heartbeatMs", "splitDelayMs", "onAccept", "replies"});
    ReplyScript script;
    if (document.contains("heartbeatMs"))
      script.heartbeatMs =
          static_cast<int>(Integer(document["heartbeatMs"], "heartbeatMs", 0, 600000));
    if (document.contains("splitDelayMs"))
      script.splitDelayMs =
          static_cast<int>(Integer(document["splitDelayMs"], "splitDelayMs", 0, 60000));
    if (document.contains("onAccept")) script.onAccept = Steps(document["onAccept"], "onAccept");
    if (document.contains("replies")) {
      const json& replies = document["replies"];
      if (!replies.is_array()) Fail("replies", "must be an array of rules");
      // Two rules for the same command pair are both kept; Find returns the earlier one, so the
      // order of the array matters.
      for (std::size_t i = 0; i < replies.size(); ++i) {
        const std::string where = "replies[" + std::to_string(i) + "]";
        OnlyFields(replies[i], where, {"on", "steps"});
        if (!replies[i].contains("on")) Fail(where, "missing \"on\"");
        // "steps" is required even when nothing is to be sent; an empty array says so explicitly.
        if (!replies[i].contains("steps")) Fail(where, "missing \"steps\"");
        OnlyFields(replies[i]["on"], where + ".on", {"main", "sub"});
        ReplyRule rule;
        rule.mainCmd = Code(replies[i]["on"], "main", where + ".on");
        rule.subCmd = Code(replies[i]["on"], "sub", where + ".on");
        rule.steps = Steps(replies[i]["steps"], where + ".steps");
        script.replies.push_back(std::move(rule));
      }
    }
    return script;
  }

 private:
  std::string origin_;
};

}  // namespace

ReplyScript ReplyScript::Parse(const std::string& text, const std::string& origin) {
  const Reader reader(origin);
  json document;
  try {
    // Parsing has its own try block so that JSON errors also come out as ScriptError with the
    // script's origin.
    document = json::parse(text);
  } catch (const json::exception& error) {
    // Not only a syntax error: a number too large for any field is refused while parsing too.
    reader.Fail("", std::string("not valid JSON: ") + error.what());
  }
  return reader.Script(document);
}

ReplyScript ReplyScript::LoadFile(const std::string& path) {
  // Binary mode passes the bytes on unchanged, without line-end conversion on Windows.
  std::ifstream file(path, std::ios::binary);
  if (!file) throw ScriptError("reply script " + path + ": the file cannot be opened");
  std::ostringstream text;
  text << file.rdbuf();
  // The path becomes the origin, so later errors name the file.
  return Parse(text.str(), path);
}

// Returns the first match, or null when no rule fits; a rule with no steps gives a pointer to an
// empty list instead. The pointer belongs to this script and is valid as long as replies is not
// changed.
const std::vector<Step>* ReplyScript::Find(std::uint16_t mainCmd, std::uint16_t subCmd) const {
  for (const auto& rule : replies)
    if (rule.mainCmd == mainCmd && rule.subCmd == subCmd) return &rule.steps;
  return nullptr;
}

}  // namespace halldev
