/*
 * Turns JSON text into settings and service answers, and refuses wrong input with a message.
 * Settings are built in layers on a working copy: defaults, the shipped file, the tester's file,
 * then the run's fill value; the shared ServicesRun receives them only when the files were
 * accepted. ResolveServiceUrl picks one address from three sources and tests it with
 * IsAcceptedUrl. Of the answer parsers, ParseRemoteConfig is strict about the kind of each value,
 * while ParseCountry turns other kinds into text.
 */
#include "game/services/ServicesConfig.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/storage/SettingsStore.h"

namespace tb {

namespace {

using nlohmann::json;

// Indexed by AdFormat, so the order must follow the enum. The same texts are the member names
// under /formats and the results of AdFormatName.
const char* const kFormatKeys[kAdFormatCount] = {"interstitial", "rewarded", "banner", "mrec", "appOpen"};

// Reads `key` into `out` when present; a member of the wrong kind is an error.
template <class T>
bool Read(const json& obj, const char* key, T& out, std::string& error, const std::string& where) {
  auto it = obj.find(key);
  // A missing member counts as success and leaves the target as it was, which lets a later file
  // change only some values.
  if (it == obj.end()) return true;
  try {
    out = it->get<T>();
    return true;
  } catch (const json::exception&) {
    error = where + "/" + key + ": wrong kind of value";
    return false;
  }
}

// Reads over the values already in f, then checks the merged result. With latencyMax still at its
// default 1.5, a file naming only latencyMin 2 is refused. On failure f may be half changed; Parse
// passes a member of its working copy, so its caller's settings are not touched.
bool ReadFormat(const json& obj, AdFormatSettings& f, std::string& error, const std::string& where) {
  if (!obj.is_object()) {
    error = where + ": expected an object";
    return false;
  }
  bool ok = Read(obj, "fill", f.fill, error, where) && Read(obj, "latencyMin", f.latencyMin, error, where) &&
            Read(obj, "latencyMax", f.latencyMax, error, where) &&
            Read(obj, "displayFailureRate", f.displayFailureRate, error, where) &&
            Read(obj, "loadErrors", f.loadErrors, error, where) &&
            Read(obj, "displayErrors", f.displayErrors, error, where) &&
            Read(obj, "closeAfter", f.closeAfter, error, where) && Read(obj, "duration", f.duration, error, where) &&
            Read(obj, "revenueMin", f.revenueMin, error, where) && Read(obj, "revenueMax", f.revenueMax, error, where);
  if (!ok) return false;
  auto unit = [](float v) { return v >= 0 && v <= 1; };
  if (!unit(f.fill) || !unit(f.displayFailureRate)) {
    error = where + ": fill and displayFailureRate lie between 0 and 1";
    return false;
  }
  if (f.latencyMin < 0 || f.latencyMax < f.latencyMin || f.latencyMax > 600 || f.closeAfter < 0 || f.closeAfter > 600 ||
      f.duration < 0 || f.duration > 600 || f.revenueMin < 0 || f.revenueMax < f.revenueMin) {
    error = where + ": latencies, durations and revenues must be ordered, not negative and at most 600 s";
    return false;
  }
  if (f.loadErrors.empty()) f.loadErrors = {"No fill"};
  if (f.displayErrors.empty()) f.displayErrors = {"Display failed"};
  return true;
}

std::optional<bool> BoolOf(const json& v) {
  if (v.is_boolean()) return v.get<bool>();
  if (v.is_number_integer()) return v.get<int64_t>() != 0;
  if (v.is_string()) {
    std::string s = v.get<std::string>();
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    if (s == "true" || s == "1") return true;
    if (s == "false" || s == "0" || s.empty()) return false;
  }
  return std::nullopt;
}

std::optional<int64_t> IntOf(const json& v) {
  if (v.is_number_integer()) {
    // The library can hold numbers above INT64_MAX as unsigned; the conversion below could not
    // represent them, so they are refused.
    if (v.is_number_unsigned() && v.get<uint64_t>() > static_cast<uint64_t>(INT64_MAX)) return std::nullopt;
    return v.get<int64_t>();
  }
  if (v.is_string()) {
    const std::string s = v.get<std::string>();
    size_t i = !s.empty() && s[0] == '-' ? 1 : 0;
    // Refuses empty text and a lone minus sign. The limit counts digits without the sign but with
    // leading zeros; the largest accepted value, 999999999999999999, is below INT64_MAX.
    if (i == s.size() || s.size() - i > 18) return std::nullopt;  // 18 digits cannot overflow
    int64_t out = 0;
    // For "-42" the loop starts at index 1, builds 4 and then 42, and the sign is applied at the
    // end. A plus sign, space or decimal point gives nullopt.
    for (; i < s.size(); ++i) {
      if (!std::isdigit(static_cast<unsigned char>(s[i]))) return std::nullopt;
      out = out * 10 + (s[i] - '0');
    }
    return s[0] == '-' ? -out : out;
  }
  return std::nullopt;
}

}  // namespace

const char* AdFormatName(AdFormat format) {
  const int i = static_cast<int>(format);
  return i >= 0 && i < kAdFormatCount ? kFormatKeys[i] : "unknown";
}

// Members the text leaves out keep what out held on entry, so calls can be stacked. Unknown
// members and sections are ignored.
bool ServicesSettings::Parse(std::string_view text, ServicesSettings& out, std::string& error) {
  json doc = json::parse(text, nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) {
    error = "not a JSON object";
    return false;
  }
  // Changes go to a copy, so a failure in a late section does not leave out with the earlier
  // sections applied.
  ServicesSettings s = out;
  if (auto m = doc.find("mediation"); m != doc.end()) {
    if (!m->is_object()) return error = "/mediation: expected an object", false;
    const std::string w = "/mediation";
    if (!Read(*m, "platform", s.mediationPlatform, error, w) || !Read(*m, "sdkKey", s.mediationSdkKey, error, w) ||
        !Read(*m, "interstitialUnit", s.interstitialUnit, error, w) ||
        !Read(*m, "rewardedUnit", s.rewardedUnit, error, w) || !Read(*m, "bannerUnit", s.bannerUnit, error, w) ||
        !Read(*m, "mrecUnit", s.mrecUnit, error, w) ||
        !Read(*m, "interstitialUnitIos", s.interstitialUnitIos, error, w) ||
        !Read(*m, "rewardedUnitIos", s.rewardedUnitIos, error, w) ||
        !Read(*m, "bannerUnitIos", s.bannerUnitIos, error, w) || !Read(*m, "isIOS", s.isIOS, error, w) ||
        !Read(*m, "networkNames", s.networkNames, error, w) || !Read(*m, "countryCode", s.countryCode, error, w))
      return false;
    if (s.networkNames.empty()) s.networkNames = {"Sunny Ads"};
  }
  if (auto a = doc.find("appOpen"); a != doc.end()) {
    if (!a->is_object()) return error = "/appOpen: expected an object", false;
    const std::string w = "/appOpen";
    if (!Read(*a, "appId", s.appOpenAppId, error, w) || !Read(*a, "unit", s.appOpenUnit, error, w) ||
        !Read(*a, "bannerUnit", s.appOpenBannerUnit, error, w))
      return false;
  }
  if (auto f = doc.find("formats"); f != doc.end()) {
    if (!f->is_object()) return error = "/formats: expected an object", false;
    for (int i = 0; i < kAdFormatCount; ++i)
      if (auto one = f->find(kFormatKeys[i]); one != f->end())
        if (!ReadFormat(*one, s.formats[static_cast<size_t>(i)], error, std::string("/formats/") + kFormatKeys[i]))
          return false;
  }
  if (auto c = doc.find("consent"); c != doc.end()) {
    if (!c->is_object()) return error = "/consent: expected an object", false;
    if (!Read(*c, "required", s.consentRequired, error, "/consent") ||
        !Read(*c, "privacyNotice", s.privacyNotice, error, "/consent") ||
        !Read(*c, "privacyPolicyUrl", s.privacyPolicyUrl, error, "/consent"))
      return false;
  }
  if (auto a = doc.find("addresses"); a != doc.end()) {
    if (!a->is_object()) return error = "/addresses: expected an object", false;
    const std::string w = "/addresses";
    if (!Read(*a, "remoteConfig", s.remoteConfigUrl, error, w) || !Read(*a, "analytics", s.analyticsUrl, error, w) ||
        !Read(*a, "geoIp", s.geoIpUrl, error, w))
      return false;
  }
  if (auto a = doc.find("analytics"); a != doc.end()) {
    if (!a->is_object()) return error = "/analytics: expected an object", false;
    if (!Read(*a, "batchSize", s.analyticsBatchSize, error, "/analytics") ||
        !Read(*a, "flushSeconds", s.analyticsFlushSeconds, error, "/analytics"))
      return false;
    if (s.analyticsBatchSize < 1 || s.analyticsBatchSize > 1000 || s.analyticsFlushSeconds < 1)
      return error = "/analytics: batchSize lies between 1 and 1000, flushSeconds is at least 1", false;
  }
  out = std::move(s);
  return true;
}

ServicesRun& ServicesRun::Get() {
  // Created on first use and kept from then on. Reset assigns into this same object, so references
  // from Get stay valid while their contents change.
  static ServicesRun run;
  return run;
}

void ServicesRun::Reset() { Get() = ServicesRun{}; }

// The working settings start from defaults, not from the run's current ones, so a second load
// carries nothing over from the first. On a false result the run keeps the settings it had.
bool LoadServicesSettings(const std::string& assetsDir, const std::string& overridePath, std::string& error) {
  ServicesRun& run = ServicesRun::Get();
  ServicesSettings s;
  auto readFile = [&](const std::string& path) -> bool {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
      error = path + ": cannot be read";
      return false;
    }
    std::stringstream buffer;
    buffer << in.rdbuf();
    std::string why;
    if (!ServicesSettings::Parse(buffer.str(), s, why)) {
      error = path + ": " + why;
      return false;
    }
    return true;
  };
  // The shipped file first, so a tester's file needs to name only what it changes.
  const std::string shipped = assetsDir + "/services/services.json";
  if (!readFile(shipped)) return false;
  if (!overridePath.empty() && !readFile(overridePath)) return false;
  // Applied after both files so the command line wins. The clamp is needed because this value does
  // not pass through ReadFormat's range check: 1.5 becomes 1.
  if (run.adsFill)
    for (auto& f : s.formats) f.fill = std::clamp(*run.adsFill, 0.0f, 1.0f);
  run.settings = std::move(s);
  return true;
}

bool IsAcceptedUrl(std::string_view url) {
  // Matches the scheme without regard to case, then looks at the one character after it. A bare
  // scheme is too short, and a third slash is refused because it stands where the host begins.
  auto hostAfter = [&](std::string_view scheme) {
    if (url.size() <= scheme.size()) return false;
    for (size_t i = 0; i < scheme.size(); ++i)
      if (std::tolower(static_cast<unsigned char>(url[i])) != scheme[i]) return false;
    const char c = url[scheme.size()];
    return c != '/' && c != '?' && c != '#' && c != ':' && !std::isspace(static_cast<unsigned char>(c));
  };
  if (url.find_first_of(" \t\r\n") != std::string_view::npos) return false;
  return hostAfter("http://") || hostAfter("https://");
}

// The first source with non-empty text wins, and only that one is checked. A refused command-line
// address therefore gives an empty result and does not fall back to the store or the settings
// file. The store may be null, and an empty stored text falls through to the settings file.
std::string ResolveServiceUrl(const std::string& fromCommandLine, const SettingsStore* store, const char* storeKey,
                              const std::string& fromSettings) {
  std::string url = fromCommandLine;
  const char* source = "command line";
  if (url.empty() && store && store->HasKey(storeKey)) {
    url = store->GetString(storeKey);
    source = "settings store";
  }
  if (url.empty()) {
    url = fromSettings;
    source = "services settings";
  }
  if (url.empty()) return "";
  if (!IsAcceptedUrl(url)) {
    spdlog::warn("services: the {} address of {} is not an http or https address; not used", storeKey, source);
    return "";
  }
  return url;
}

std::string MaskSecret(std::string_view secret) {
  if (secret.empty()) return "(none)";
  // With eight characters or fewer, four visible ones would be at least half of the secret, so
  // only stars appear. Ten characters give six stars and the last four.
  const size_t shown = secret.size() > 8 ? 4 : 0;
  return std::string(secret.size() - shown, '*') + std::string(secret.substr(secret.size() - shown));
}

std::optional<RemoteConfigValues> ParseRemoteConfig(std::string_view body, std::string& error) {
  json doc = json::parse(body, nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) {
    error = "the remote configuration is not a JSON object";
    return std::nullopt;
  }
  RemoteConfigValues v;
  // An absent key succeeds and keeps false, whereas a present null makes BoolOf return nullopt,
  // and one such value rejects the whole answer.
  auto boolKey = [&](const char* key, bool& out) {
    auto it = doc.find(key);
    if (it == doc.end()) return true;
    auto b = BoolOf(*it);
    if (!b) return error = std::string(key) + ": not a boolean", false;
    out = *b;
    return true;
  };
  auto intKey = [&](const char* key, int64_t& out) {
    auto it = doc.find(key);
    if (it == doc.end()) return true;
    auto n = IntOf(*it);
    if (!n) return error = std::string(key) + ": not a whole number", false;
    out = *n;
    return true;
  };
  if (!boolKey("AOA_FirstOpen", v.AOA_FirstOpen) || !boolKey("AOA_SessionStart", v.AOA_SessionStart) ||
      !boolKey("AOA_SwitchApps", v.AOA_SwitchApps) || !intKey("AOA_SwitchApps_Seconds", v.AOA_SwitchApps_Seconds) ||
      !boolKey("Require_Internet", v.Require_Internet) || !intKey("Time_Capping_Ingame", v.Time_Capping_Ingame) ||
      !intKey("Capping_After_Reward", v.Capping_After_Reward))
    return std::nullopt;
  return v;
}

std::optional<Country> ParseCountry(std::string_view body, std::string& error) {
  json doc = json::parse(body, nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) {
    error = "the location answer is not a JSON object";
    return std::nullopt;
  }
  Country c;
  // Has no failure result: absent and null members leave the text empty, and a number such as 10.5
  // becomes the text "10.5" through dump. An object with none of these members still gives a
  // Country, so a caller that needs a field must test it for being empty.
  auto text = [&](const char* key, std::string& out) {
    auto it = doc.find(key);
    if (it == doc.end() || it->is_null()) return;
    out = it->is_string() ? it->get<std::string>() : it->dump();
  };
  text("status", c.status);
  text("country", c.country);
  text("countryCode", c.countryCode);
  text("region", c.region);
  text("regionName", c.regionName);
  text("city", c.city);
  text("zip", c.zip);
  text("lat", c.lat);
  text("lon", c.lon);
  text("timezone", c.timezone);
  text("isp", c.isp);
  text("org", c.org);
  return c;
}

}  // namespace tb
