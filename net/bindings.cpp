// The networking area's script-visible classes: CCmdData, ByteUtil, NetworkBase, NetworkManager,
// MultiNetworkManager and HTTPSManager.
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "net/byte_util.h"
#include "net/cmd_data.h"
#include "net/https_manager.h"
#include "net/multi_network_manager.h"
#include "net/network_base.h"
#include "net/network_manager.h"
#include "scripting/bind/area.h"
#include "scripting/bind/byte_array.h"
#include "scripting/bind/ref.h"

namespace {

using net::ByteUtil;
using net::CCmdData;
using scripting::bind::ByteArray;
using scripting::bind::ClassBuilder;
using scripting::bind::LuaRef;
using Bytes = std::span<const std::uint8_t>;

// A typed read; scripts may leave out bIgnoreAlign (false).
template <auto Read>
auto Reader() {
  // Read is a template argument, so the lambda needs no capture and each reader gets a function of
  // its own. A script call readint() arrives with an empty optional and becomes
  // self.readint(false), while readint(true) passes true on.
  return [](CCmdData& self, std::optional<bool> bIgnoreAlign) {
    return (self.*Read)(bIgnoreAlign.value_or(false));
  };
}

// Adapts a ByteUtil conversion that takes a span to the ByteArray that scripts hold. R is spelled
// out ahead of Convert because the type of Convert depends on it, as in ReadAt<float,
// &ByteUtil::bytesToFloat>. The range check is left to Convert: a 4-byte read at index 6 of an
// 8-byte array throws std::out_of_range there.
template <class R, R (*Convert)(Bytes, int)>
R ReadAt(const ByteArray& bt, int startIndex) {
  return Convert(bt.bytes(), startIndex);
}

// The counterpart of ReadAt for conversions that take the whole array and no index. Decode must
// name exactly one function, so an overloaded converter has to be cast to the wanted signature
// first.
template <std::string (*Decode)(Bytes)>
std::string DecodeAll(const ByteArray& bytes) {
  return Decode(bytes.bytes());
}

// The quoted names are what scripts call, so renaming one breaks scripts even when the C++ still
// compiles. Members whose signature already suits are bound by pointer; lambdas stand where a
// ByteArray must become bytes, an argument may be left out or a result needs wrapping. The name
// lists follow the parameter order and leave out self: recvPacket lists data and datasize only.
void BindCmdData(scripting::bind::Registry& registry) {
  registry.Class<CCmdData>("CCmdData")
      .Constructor<>()
      .Static("create",
              [](std::int32_t style) { return std::shared_ptr<CCmdData>(CCmdData::create(style)); },
              {"style"})
      .Method("setMaxUnitSize", &CCmdData::setMaxUnitSize, {"n"})
      .Method("getMaxUnitSize", &CCmdData::getMaxUnitSize)
      .Method("setDataSize", &CCmdData::setDataSize, {"n"})
      .Method("getDataSize", &CCmdData::getDataSize)
      .Method("getReadOffset", &CCmdData::getReadOffset)
      .Method("getDataBuffer", [](CCmdData& self) { return ByteArray(self.SharedDataBuffer()); })
      .Method("setCmdInfo", &CCmdData::setCmdInfo, {"main", "sub"})
      .Method("getMainCmd", &CCmdData::getMainCmd)
      .Method("getSubCmd", &CCmdData::getSubCmd)
      .Method("recvPacket",
              [](CCmdData& self, const ByteArray& data, std::uint16_t datasize) {
                // The packet's size comes from the script as a separate argument, and its 16-bit
                // type limits it to 0 through 65535.
                self.recvPacket(data.bytes(), datasize);
              },
              {"data", "datasize"})
      .Method("blockBegin", &CCmdData::blockBegin, {"blockName", "unitMaxSize"})
      .Method("blockEnd", &CCmdData::blockEnd, {"parentBlockName"})
      .Method("pushint", &CCmdData::pushint, {"value"})
      .Method("pushuint", &CCmdData::pushuint, {"value"})
      .Method("pushbyte", &CCmdData::pushbyte, {"value"})
      .Method("pushlong", &CCmdData::pushlong, {"value"})
      .Method("pushbool", &CCmdData::pushbool, {"value"})
      .Method("pushfloat", &CCmdData::pushfloat, {"value"})
      .Method("pushshort", &CCmdData::pushshort, {"value"})
      .Method("pushushort", &CCmdData::pushushort, {"value"})
      .Method("pushdouble", &CCmdData::pushdouble, {"value"})
      .Method("pushstring", &CCmdData::pushstring, {"text", "len"})
      .Method("pushdata",
              [](CCmdData& self, const ByteArray& data, std::int32_t datalen,
                 std::int32_t unitsize) { self.pushdata(data.bytes(), datalen, unitsize); },
              {"data", "datalen", "unitsize"})
      .Method("readint", Reader<&CCmdData::readint>(), {"bIgnoreAlign"})
      .Method("readbyte", Reader<&CCmdData::readbyte>(), {"bIgnoreAlign"})
      .Method("readuint", Reader<&CCmdData::readuint>(), {"bIgnoreAlign"})
      .Method("readlong", Reader<&CCmdData::readlong>(), {"bIgnoreAlign"})
      .Method("readbool", Reader<&CCmdData::readbool>(), {"bIgnoreAlign"})
      .Method("readshort", Reader<&CCmdData::readshort>(), {"bIgnoreAlign"})
      .Method("readfloat", Reader<&CCmdData::readfloat>(), {"bIgnoreAlign"})
      .Method("readushort", Reader<&CCmdData::readushort>(), {"bIgnoreAlign"})
      .Method("readdouble", Reader<&CCmdData::readdouble>(), {"bIgnoreAlign"})
      .Method("readstring",
              [](CCmdData& self, std::int32_t dataLen, std::optional<bool> bIgnoreAlign) {
                // Reader does not fit here because its lambda takes nothing but the flag, and
                // readstring also needs a length. The default for a missing flag has to stay the
                // same as in Reader.
                return self.readstring(dataLen, bIgnoreAlign.value_or(false));
              },
              {"dataLen", "bIgnoreAlign"})
      .Field("bDebugLog", &CCmdData::bDebugLog)
      .Constant("STYLE_NO_FILL", CCmdData::STYLE_NO_FILL)
      .Constant("STYLE_DEFAULT_FILL", CCmdData::STYLE_DEFAULT_FILL)
      .Doc(
          "One game-server command: main and sub code and a body of typed little-endian values "
          "(getDataBuffer is the live 8192-byte buffer).");
}

// The UnicodeAll alias picks the one-argument overload of convertToUnicodeString; without the cast
// the compiler could not tell which of the two functions to hand to DecodeAll.
void BindByteUtil(scripting::bind::Registry& registry) {
  using UnicodeAll = std::string (*)(Bytes);
  // convertToUnicodeString is registered twice under one name, and the two forms differ in their
  // argument count: one for the whole array, three for a part of it. Converters from number or
  // text to bytes are bound directly, those that read bytes go through ReadAt or DecodeAll.
  registry.Class<ByteUtil>("ByteUtil")
      .Constructor<>()
      .Static("intToBytes", &ByteUtil::intToBytes, {"num"})
      .Static("uintToBytes", &ByteUtil::uintToBytes, {"i"})
      .Static("ushortToBytes", &ByteUtil::ushortToBytes, {"us"})
      .Static("floatToBytes", &ByteUtil::floatToBytes, {"f"})
      .Static("bytesToInt", &ReadAt<std::int32_t, &ByteUtil::bytesToInt>, {"bt", "startIndex"})
      .Static("bytesToUInt", &ReadAt<std::uint32_t, &ByteUtil::bytesToUInt>, {"bt", "startIndex"})
      .Static("bytesToUShort", &ReadAt<std::uint16_t, &ByteUtil::bytesToUShort>,
              {"bt", "startIndex"})
      .Static("bytesToFloat", &ReadAt<float, &ByteUtil::bytesToFloat>, {"bt", "startIndex"})
      .Static("bytesToDouble", &ReadAt<double, &ByteUtil::bytesToDouble>, {"bt", "startIndex"})
      .Static("bytesToString", &ReadAt<std::string, &ByteUtil::bytesToString>, {"bt", "startIndex"})
      .Static("convertToUnicodeByte", &ByteUtil::convertToUnicodeByte, {"str"})
      .Static("convertToASCIIByte", &ByteUtil::convertToASCIIByte, {"str"})
      .Static("convertToUTF8Byte", &ByteUtil::convertToUTF8Byte, {"str"})
      .Static("convertToUnicodeString",
              &DecodeAll<static_cast<UnicodeAll>(&ByteUtil::convertToUnicodeString)>, {"bytes"})
      .Static("convertToUnicodeString",
              [](const ByteArray& bytes, int count, int index) {
                // The count comes before the index, and both are in bytes: a count of 4 at index 2
                // decodes bytes 2 to 5, which is two UTF-16 units.
                return ByteUtil::convertToUnicodeString(bytes.bytes(), count, index);
              },
              {"bytes", "count", "index"})
      .Static("convertToASCIIString", &DecodeAll<&ByteUtil::convertToASCIIString>, {"bytes"})
      .Static("convertToUTF8String", &DecodeAll<&ByteUtil::convertToUTF8String>, {"bytes"})
      .Static("bytesSetValue",
              [](const ByteArray& buf, int startIndex, const ByteArray& source) {
                // Writes into buf in place and returns nothing. The const on buf covers the
                // ByteArray wrapper, not the bytes it gives access to.
                ByteUtil::bytesSetValue(buf.bytes(), startIndex, source.bytes());
              },
              {"buf", "startIndex", "source"})
      .Doc("Little-endian conversions between numbers, text and byte arrays (indexed from 0).");
}

// The members NetworkBase and NetworkManager share. Scripts have no connection object to give
// the five reports: whatever they pass is not the current connection.
template <class T>
void BindConnection(ClassBuilder<T> cls) {
  // Works as a template because the two classes are registered with different bases yet offer
  // members of the same names; a member added here must exist in both. The builder arrives with
  // its class name and description already set. In the three reports that carry nothing but a
  // socket, the argument may be left out.
  cls.Method("IsConnect", &T::IsConnect)
      .Method("Connect", &T::Connect, {"luaName", "ip", "port", "timeOut", "isSendHeartBeat"})
      .Method("Close", &T::Close)
      .Method("SendMessage", &T::SendMessage, {"cmddata"})
      .Method("SendMessageCMD", &T::SendMessageCMD, {"cmddata"})
      .Method("OnSocketConnectSuccess",
              [](T& self, std::optional<LuaRef>) { self.OnSocketConnectSuccess(nullptr); },
              {"socket"})
      .Method("OnSocketDisConnect",
              [](T& self, std::optional<LuaRef>) { self.OnSocketDisConnect(nullptr); }, {"socket"})
      .Method("OnSocketConnectTimout",
              [](T& self, std::optional<LuaRef>) { self.OnSocketConnectTimout(nullptr); },
              {"socket"})
      .Method("OnSocketException",
              [](T& self, LuaRef, const std::string& exception) {
                // The script's socket value is accepted so that the exception text stays the
                // second argument, then dropped in favour of nullptr.
                self.OnSocketException(nullptr, exception);
              },
              {"socket", "exception"})
      .Method("ReceiveMessage",
              [](T& self, LuaRef, std::int32_t mainCmd, std::int32_t subCmd,
                 std::optional<ByteArray> dataBytes, std::uint16_t dataSize) {
                // Missing dataBytes are replaced by an empty vector, so a message without a body
                // can still be reported. That temporary lives until the call returns. dataSize is
                // handed on as a value of its own and is not derived from the array.
                self.ReceiveMessage(nullptr, mainCmd, subCmd,
                                    dataBytes ? dataBytes->bytes() : std::vector<std::uint8_t>{},
                                    dataSize);
              },
              {"socket", "mainCmd", "subCmd", "dataBytes", "dataSize"});
}

// The script function as a response receiver whose errors are logged (with their traceback).
net::HTTPSManager::ResponseFunc Logging(std::shared_ptr<scripting::bind::LuaFunction> func) {
  // A missing function gives an empty ResponseFunc, which the manager can test for. Wrapping the
  // null pointer instead would yield a receiver that looks usable and dereferences null when
  // called.
  if (!func) return {};
  // The closure shares ownership of the Lua function, so the function outlives this binding call
  // when the response is delivered later, as with Commit and HttpsPostAsyn.
  return [func = std::move(func)](const std::string& text) { func->Call({text}); };
}

// The script function as a response receiver whose errors reach the caller.
net::HTTPSManager::ResponseFunc Raising(std::shared_ptr<scripting::bind::LuaFunction> func) {
  if (!func) return {};
  // Differs from Logging in using Invoke, which returns the outcome so that it can be examined
  // here.
  return [func = std::move(func)](const std::string& text) {
    const scripting::bind::CallResult result = func->Invoke({text});
    // Turns a script error into a C++ exception that leaves through the code that called the
    // receiver. This suits a blocking request, whose caller is still waiting on the stack.
    if (result.failed()) throw net::HttpsError(result.error);
  };
}

// Each request picks its wrapper by where a script error should go. HttpsPost uses Raising and so
// passes the error to its caller; HTTPSGet, HttpsPostAsyn and Commit use Logging. For the two that
// deliver later, the script that made the request has moved on and could not catch an exception.
void BindHttps(scripting::bind::Registry& registry) {
  using net::HTTPSManager;
  using Func = std::shared_ptr<scripting::bind::LuaFunction>;
  // CheckValidationResult ignores its first three arguments and decides on errors alone: 0 gives
  // true, while 6, a wrong host name (2) together with a chain or date problem (4), gives false.
  // The manager object is not used either, since the C++ function is static.
  registry.Class<HTTPSManager, core::Manager>("HTTPSManager")
      .Method("CheckValidationResult",
              [](HTTPSManager&, std::optional<LuaRef>, std::optional<LuaRef>, std::optional<LuaRef>,
                 std::uint32_t errors) { return HTTPSManager::CheckValidationResult(errors); },
              {"sender", "certificate", "chain", "errors"})
      .Method("HttpsPost",
              [](HTTPSManager& self, const std::string& URL, const std::string& strPostData,
                 Func func) { self.HttpsPost(URL, strPostData, Raising(std::move(func))); },
              {"URL", "strPostData", "func"})
      .Method("HTTPSGet",
              [](HTTPSManager& self, const std::string& url, Func func) {
                // Although this request blocks, an error inside func is logged and does not reach
                // the script that called HTTPSGet.
                self.HTTPSGet(url, Logging(std::move(func)));
              },
              {"url", "func"})
      .Method("HttpsPostAsyn",
              [](HTTPSManager& self, const std::string& url, const std::string& strPostData,
                 Func func) { self.HttpsPostAsyn(url, strPostData, Logging(std::move(func))); },
              {"url", "strPostData", "func"})
      .Method("Commit",
              [](HTTPSManager& self, const std::string& url, const std::string& strPostData,
                 Func func, std::optional<std::string> objName) {
                // objName stays an optional all the way, so the manager can tell a proxy that was
                // left out from one given as an empty string.
                self.Commit(url, strPostData, Logging(std::move(func)), objName);
              },
              {"url", "strPostData", "func", "objName"})
      .Doc(
          "Web requests to the scripts' own back-end services, with the server's certificate "
          "checked: HttpsPost (blocking, errors raised), HTTPSGet (blocking, errors logged), "
          "Commit (blocking, func called on the next frame, network failures logged with their "
          "status name, objName a proxy such as \"http://host:port\") and HttpsPostAsyn (Commit "
          "on a worker thread). CheckValidationResult(sender, certificate, chain, errors) is true "
          "exactly when errors is 0 (flags: 1 no certificate, 2 wrong host name, 4 chain or date "
          "problem).");
}

}  // namespace

// The bodies below use registry, which the macro has to bring into scope.
HALLSHELL_BINDINGS(net) {
  BindCmdData(registry);
  BindByteUtil(registry);
  // Doc is called first and its result is handed over as the builder, from which BindConnection
  // deduces T. The base given here is engine::Behaviour, so this connection class belongs on a
  // scene object.
  BindConnection(registry.Class<net::NetworkBase, engine::Behaviour>("NetworkBase")
                     .Doc("A connection to one game server; its events call the functions of the "
                          "Lua module named "
                          "in Connect."));
  // Gets the same script members as NetworkBase but is registered with core::Manager as its base,
  // hence the second registration.
  BindConnection(
      registry.Class<net::NetworkManager, core::Manager>("NetworkManager")
          .Doc(
              "A connection to one game server, registered as a manager by the developer scenes."));
  // Has no connection members of its own: scripts call CreateNetwork and then work with the
  // connection for that server type.
  registry.Class<net::MultiNetworkManager, core::Manager>("MultiNetworkManager")
      .Method("CreateNetwork", &net::MultiNetworkManager::CreateNetwork, {"serverType"})
      .Doc("One NetworkBase per server type.");
  BindHttps(registry);
}
