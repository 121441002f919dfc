/*
 * Plays the Java side of the bridge from a table of classes and methods. Calls enter through the
 * functions in detail, which take g_mutex, check platform and class with ClassPresent, and pass
 * constructions and method calls to Run; Run finds the method, works out its answer and records
 * the call. The JavaHost functions change or read the same HostState under the same lock. Handles
 * are plain numbers kept in a set until they are released.
 */
#include "platform/android/JavaHost.h"

#include <map>
#include <mutex>
#include <set>

#include "platform/android/Utf16BE.h"
#include "platform/engine/Application.h"
#include "platform/engine/FileUtil.h"

namespace Platform {
namespace {

using detail::CallKind;

constexpr const char* kActivityClass = "android.app.Activity";

// An empty handler means the method answers the default of its return kind.
struct Method {
  CallKind kind;
  std::vector<JavaParam> params;
  JavaKind ret;
  JavaHandler handler;
};

// When fail is set, exception is raised and value is ignored; otherwise value is the answer.
struct Override {
  bool fail = false;
  std::string exception;
  JavaValue value;
};

struct HostState {
  // A multimap holds overloads: several methods may share one name in a class.
  std::map<std::string, std::multimap<std::string, Method>> classes;
  // Keyed by class and method name only, so one entry applies to all overloads of that name.
  std::map<std::pair<std::string, std::string>, Override> overrides;
  std::set<std::string> absent;
  std::vector<JavaCallRecord> calls;
  std::set<std::uint64_t> live;
  // Ids start at 1 because 0 stands for a failed acquisition, and for an activity that has no id
  // yet.
  std::uint64_t nextId = 1;
  std::uint64_t activityId = 0;
};

// Run calls handlers while this is held. Being recursive, it lets a handler call JavaHost or the
// bridge on the same thread without a deadlock.
std::recursive_mutex g_mutex;

void DefineMakerClasses(HostState& s);

// Built on first use and never deleted, so it stays usable while other static objects are
// destroyed. DefineMakerClasses is handed the new state because calling S() from inside its own
// initialisation is undefined.
HostState& S() {
  static HostState* s = [] {
    auto* h = new HostState;
    DefineMakerClasses(*h);
    return h;
  }();
  return *s;
}

// Adds an overload, or replaces the one with the same name, kind and parameter kinds. Return kind
// and text16 are not compared: defining count() as long after count() as int leaves only the long
// one. A class comes into being with its first method.
void Put(HostState& s, const std::string& cls, const std::string& name, CallKind kind, std::vector<JavaParam> params,
         JavaKind ret, JavaHandler handler = {}) {
  auto& methods = s.classes[cls];
  for (auto it = methods.lower_bound(name); it != methods.end() && it->first == name; ++it) {
    if (it->second.kind == kind && it->second.params.size() == params.size()) {
      bool same = true;
      for (size_t i = 0; i < params.size(); ++i) same = same && params[i].kind == it->second.params[i].kind;
      if (same) {
        it->second = Method{kind, std::move(params), ret, std::move(handler)};
        return;
      }
    }
  }
  methods.emplace(name, Method{kind, std::move(params), ret, std::move(handler)});
}

JavaValue ReadToFile(const JavaCallRecord& call, std::string&) {
  const auto& name = std::get<std::string>(call.args[0]);
  const auto& dest = std::get<std::string>(call.args[1]);
  // The name must stay below the package folder, so an absolute path is refused, and so is a name
  // with two dots in a row anywhere in it, even a..b.
  if (name.empty() || name.front() == '/' || name.find("..") != std::string::npos) return false;
  auto bytes = FileUtil::ReadAll(Application::streamingAssetsPath() + "/" + name);
  // When the read fails, the write is skipped and dest is left as it was.
  return bytes.has_value() && FileUtil::WriteAtomic(dest, *bytes);
}

void DefineMakerClasses(HostState& s) {
  // t16 and raw are the same kind to the lookup and differ only in the records, where t16 shows as
  // text and raw as its size.
  const JavaParam str{JavaKind::String}, t16{JavaKind::ByteArray, true}, raw{JavaKind::ByteArray},
      boolean{JavaKind::Boolean}, i32{JavaKind::Int}, obj{JavaKind::Object};
  auto answer = [](JavaValue v) { return [v](const JavaCallRecord&, std::string&) { return v; }; };
  Put(s, "com.quenlix.device.DeviceUtils", "GetDeviceID", CallKind::Static, {}, JavaKind::String, answer(std::string()));
  Put(s, "com.quenlix.device.DeviceUtils", "GetCountry", CallKind::Static, {}, JavaKind::String, answer(std::string("US")));
  Put(s, "com.quenlix.deviceBridge.NotificationBridge", "isNotificationOpen", CallKind::Static, {}, JavaKind::Boolean,
      answer(true));
  Put(s, "com.quenlix.vibrate.VibratorTool", "<init>", CallKind::Construct, {}, JavaKind::Void);
  Put(s, "com.quenlix.vibrate.VibratorTool", "setVibrator", CallKind::Static, {i32, i32}, JavaKind::Void);
  Put(s, "com.quenlix.platform.Utility", "setClipboardContent", CallKind::Static, {t16}, JavaKind::Void);
  Put(s, "com.quenlix.platform.Utility", "shareContent", CallKind::Static, {t16, t16}, JavaKind::Void);
  Put(s, "com.quenlix.image.ImageBridge", "getLocalImagePath", CallKind::Static, {str, str, str}, JavaKind::Void);
  Put(s, "com.quenlix.TwitterBridge", "ShareToTwitter", CallKind::Static, {str, str}, JavaKind::Void);
  Put(s, "com.quenlix.WXBridge", "WechatSharePicture", CallKind::Static, {raw, t16, boolean, i32}, JavaKind::Void);
  Put(s, "com.quenlix.WXBridge", "WechatShareLink", CallKind::Static, {t16, t16, t16, boolean}, JavaKind::Void);
  Put(s, "com.quenlix.Reader", "Open", CallKind::Static, {obj}, JavaKind::Void);
  Put(s, "com.quenlix.Reader", "ReadToFile", CallKind::Static, {str, str}, JavaKind::Boolean, ReadToFile);
  // Indexing alone enters the activity class without methods, which is enough for ClassPresent to
  // find it.
  s.classes[kActivityClass];
}

bool IsReference(JavaKind k) { return k == JavaKind::String || k == JavaKind::ByteArray || k == JavaKind::Object; }

// Null needs its own test because KindOf reports it as Object, which would keep it from fitting a
// String or byte[]. Other values must match exactly: an int does not widen to a long, and a String
// does not fit Object.
bool Fits(const JavaValue& v, JavaKind k) {
  return std::holds_alternative<JavaNull>(v) ? IsReference(k) : KindOf(v) == k;
}

const char* Descriptor(JavaKind k) {
  switch (k) {
    case JavaKind::Void: return "V";
    case JavaKind::Boolean: return "Z";
    case JavaKind::Int: return "I";
    case JavaKind::Long: return "J";
    case JavaKind::Float: return "F";
    case JavaKind::Double: return "D";
    case JavaKind::String: return "Ljava/lang/String;";
    case JavaKind::ByteArray: return "[B";
    case JavaKind::Object: return "Ljava/lang/Object;";
  }
  return "?";
}

std::string Slashed(std::string name) {
  for (char& c : name)
    if (c == '.') c = '/';
  return name;
}

// Floating-point numbers go through std::to_string and show six decimals, so 1.5 reads 1.500000.
// text16 matters for byte arrays only.
std::string Describe(const JavaValue& v, bool text16) {
  return std::visit(
      [&](const auto& x) -> std::string {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, JavaNull>) return "null";
        else if constexpr (std::is_same_v<T, bool>) return x ? "true" : "false";
        else if constexpr (std::is_same_v<T, std::string>) return x;
        else if constexpr (std::is_same_v<T, JavaBytes>)
          return text16 ? Utf16BE::Decode(x) : "byte[" + std::to_string(x.size()) + "]";
        else if constexpr (std::is_same_v<T, JavaObjectRef>) return x.className + "@" + std::to_string(x.id);
        else return std::to_string(x);
      },
      v);
}

JavaValue DefaultFor(JavaKind k) {
  switch (k) {
    case JavaKind::Boolean: return false;
    case JavaKind::Int: return std::int32_t{0};
    case JavaKind::Long: return std::int64_t{0};
    case JavaKind::Float: return 0.0f;
    case JavaKind::Double: return 0.0;
    default: return JavaNull{};
  }
}

bool BridgePresent(std::string& error) {
  if (Application::platform() == RuntimePlatform::Android) return true;
  error = "java.lang.UnsupportedOperationException: no Java bridge on this platform";
  return false;
}

// The platform is checked first, so off Android the error speaks of the bridge even for an unknown
// class.
bool ClassPresent(HostState& s, const std::string& name, std::string& error) {
  if (!BridgePresent(error)) return false;
  if (s.classes.count(name) && !s.absent.count(name)) return true;
  error = "java.lang.ClassNotFoundException: " + name;
  return false;
}

// The caller holds g_mutex. Numbers are not reused, so an old handle cannot be mistaken for a
// newer one.
std::uint64_t NewHandle(HostState& s) {
  const std::uint64_t h = s.nextId++;
  s.live.insert(h);
  return h;
}

// The caller holds g_mutex and has checked ClassPresent. An empty raised text is what marks
// success, and a call that finds no method is recorded too.
detail::RawResult Run(HostState& s, CallKind kind, const std::string& cls, std::uint64_t objectId,
                      std::string_view methodName, JavaKind ret, std::vector<JavaValue> args) {
  JavaCallRecord rec;
  rec.kind = kind;
  rec.className = cls;
  rec.method = std::string(methodName);
  rec.args = std::move(args);
  // Texts are made before the lookup so that a call without a matching method has them as well;
  // text16 arguments are redone once the method is known.
  for (const auto& a : rec.args) rec.decoded.push_back(Describe(a, false));

  const Method* found = nullptr;
  // Indexing would create a missing class, which would then count as present, so the presence
  // check has to come first.
  auto& methods = s.classes[cls];
  for (auto it = methods.lower_bound(rec.method); it != methods.end() && it->first == rec.method; ++it) {
    const Method& m = it->second;
    if (m.kind != kind || m.ret != ret || m.params.size() != rec.args.size()) continue;
    bool fits = true;
    for (size_t i = 0; i < rec.args.size(); ++i) fits = fits && Fits(rec.args[i], m.params[i].kind);
    if (fits) {
      // A null may fit several overloads. The multimap keeps equal names in the order they were
      // added, so the earliest fitting one wins.
      found = &m;
      break;
    }
  }
  detail::RawResult out;
  if (!found) {
    // The signature is built from the arguments passed, not from a defined method. One String with
    // a void return gives (Ljava/lang/String;)V, and a null shows as Ljava/lang/Object;.
    std::string sig = "(";
    for (const auto& a : rec.args) sig += Descriptor(KindOf(a));
    sig += std::string(")") + Descriptor(ret);
    // JNI's wording: a method looked up as an instance method is "non-static".
    const char* what =
        kind == CallKind::Static ? "static method" : kind == CallKind::Construct ? "constructor" : "non-static method";
    rec.raised = "java.lang.NoSuchMethodError: no " + std::string(what) + " \"L" + Slashed(cls) + ";." + rec.method + sig + "\"";
  } else {
    for (size_t i = 0; i < rec.args.size(); ++i)
      if (found->params[i].text16) rec.decoded[i] = Describe(rec.args[i], true);
    // A set failure or answer goes before the handler, which then does not run; with neither, the
    // default stands.
    auto ov = s.overrides.find({cls, rec.method});
    JavaValue value = DefaultFor(ret);
    if (ov != s.overrides.end() && ov->second.fail) {
      rec.raised = ov->second.exception;
    } else if (ov != s.overrides.end()) {
      value = ov->second.value;
    } else if (found->handler) {
      value = found->handler(rec, rec.raised);
    }
    // An exception already raised is kept. Otherwise an int answer to a String method gives "int
    // cannot be cast to java.lang.String", and a null answer fails for primitive kinds only.
    if (rec.raised.empty() && ret != JavaKind::Void && !Fits(value, ret))
      rec.raised = std::string("java.lang.ClassCastException: ") + KindName(KindOf(value)) + " cannot be cast to " + KindName(ret);
    if (ret == JavaKind::Void) value = JavaNull{};
    out.value = std::move(value);
  }
  (void)objectId;
  out.ok = rec.raised.empty();
  out.error = rec.raised;
  // Recorded last, because rec is moved away here; calls made by a handler therefore stand before
  // the call that ran it.
  s.calls.push_back(std::move(rec));
  return out;
}

}  // namespace

// The table is indexed by the variant's alternative, so its order must follow that of JavaValue.
JavaKind KindOf(const JavaValue& v) {
  static constexpr JavaKind kinds[] = {JavaKind::Object, JavaKind::Boolean, JavaKind::Int, JavaKind::Long, JavaKind::Float,
                                       JavaKind::Double, JavaKind::String,  JavaKind::ByteArray, JavaKind::Object};
  return kinds[v.index()];
}

// The order must follow the values of JavaKind, starting with void at 0.
const char* KindName(JavaKind k) {
  static constexpr const char* names[] = {"void", "boolean", "int", "long", "float", "double", "java.lang.String", "byte[]",
                                          "java.lang.Object"};
  return names[static_cast<int>(k)];
}

namespace detail {

std::uint64_t AcquireClass(const std::string& name, std::string& error) {
  std::lock_guard lock(g_mutex);
  if (!ClassPresent(S(), name, error)) return 0;
  return NewHandle(S());
}

// objectId is written only on success. A refused class returns before Run and leaves no record.
RawResult Construct(const std::string& className, std::vector<JavaValue> args, std::uint64_t& objectId) {
  std::lock_guard lock(g_mutex);
  RawResult r;
  if (!ClassPresent(S(), className, r.error)) return r;
  r = Run(S(), CallKind::Construct, className, 0, "<init>", JavaKind::Void, std::move(args));
  if (r.ok) objectId = NewHandle(S());
  return r;
}

// Presence is checked at each call, so a class made absent later also fails for those who already
// hold a handle to it.
RawResult Dispatch(CallKind kind, const std::string& className, std::uint64_t objectId, std::string_view method,
                   JavaKind ret, std::vector<JavaValue> args) {
  std::lock_guard lock(g_mutex);
  RawResult r;
  if (!ClassPresent(S(), className, r.error)) return r;
  return Run(S(), kind, className, objectId, method, ret, std::move(args));
}

std::uint64_t AcquireActivity(std::string& error) {
  std::lock_guard lock(g_mutex);
  if (!ClassPresent(S(), kActivityClass, error)) return 0;
  // The activity has one lasting id, while each acquisition gets its own handle. From a fresh
  // state the first call sets id 1 and returns handle 2; the second returns 3 and the id stays 1.
  if (S().activityId == 0) S().activityId = S().nextId++;
  return NewHandle(S());
}

std::uint64_t ActivityId() {
  std::lock_guard lock(g_mutex);
  return S().activityId;
}

// Releasing 0 or a handle already released changes nothing.
void Release(std::uint64_t handle) {
  std::lock_guard lock(g_mutex);
  S().live.erase(handle);
}

}  // namespace detail

// nextId, live and activityId are left alone, so handles from before can still be released and do
// not clash with new ones.
void JavaHost::Reset() {
  std::lock_guard lock(g_mutex);
  HostState& s = S();
  s.classes.clear();
  s.overrides.clear();
  s.absent.clear();
  s.calls.clear();
  DefineMakerClasses(s);
}

void JavaHost::Define(const std::string& className, const std::string& method, detail::CallKind kind,
                      std::vector<JavaParam> params, JavaKind ret, JavaHandler handler) {
  std::lock_guard lock(g_mutex);
  Put(S(), className, method, kind, std::move(params), ret, std::move(handler));
}

void JavaHost::Answer(const std::string& className, const std::string& method, JavaValue value) {
  std::lock_guard lock(g_mutex);
  S().overrides[{className, method}] = Override{false, {}, std::move(value)};
}

void JavaHost::Fail(const std::string& className, const std::string& method, std::string exception) {
  std::lock_guard lock(g_mutex);
  S().overrides[{className, method}] = Override{true, std::move(exception), JavaNull{}};
}

// The definitions stay in classes, so a class made present again has its methods back.
void JavaHost::SetAbsent(const std::string& className, bool absent) {
  std::lock_guard lock(g_mutex);
  if (absent) S().absent.insert(className);
  else S().absent.erase(className);
}

// Returns a copy, which later calls do not change.
std::vector<JavaCallRecord> JavaHost::Calls() {
  std::lock_guard lock(g_mutex);
  return S().calls;
}

void JavaHost::ClearCalls() {
  std::lock_guard lock(g_mutex);
  S().calls.clear();
}

int JavaHost::LiveHandles() {
  std::lock_guard lock(g_mutex);
  return static_cast<int>(S().live.size());
}

}  // namespace Platform
