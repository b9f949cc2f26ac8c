// Settings of the advertising, analytics and consent services, and the run's
// switches for them. The settings ship in assets/services/services.json; a
// tester may point --ads-config at another file. Addresses come from the
// command line, else from the settings store, else from the settings file;
// only http and https addresses are taken.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tb {

class SettingsStore;

enum class AdFormat { Interstitial = 0, Rewarded, Banner, Mrec, AppOpen };
constexpr int kAdFormatCount = 5;
const char* AdFormatName(AdFormat format);

/// How the built-in advertising network behaves for one format.
struct AdFormatSettings {
  float fill = 0;  ///< chance that a load fills, 0..1 (nothing fills until the settings are read)
  float latencyMin = 0.5f, latencyMax = 1.5f;  ///< seconds from a load request to its answer
  float displayFailureRate = 0;                ///< chance that a show fails
  std::vector<std::string> loadErrors{"No fill"};
  std::vector<std::string> displayErrors{"Display failed"};
  float closeAfter = 5;                          ///< seconds before the close button (interstitial, app-open)
  float duration = 15;                           ///< rewarded: countdown before the reward
  double revenueMin = 0.001, revenueMax = 0.02;  ///< paid per impression, USD
};

struct ServicesSettings {
  // Mediation network.
  std::string mediationPlatform = "Tower Mediation";
  std::string mediationSdkKey;
  std::string interstitialUnit, rewardedUnit, bannerUnit, mrecUnit;
  std::string interstitialUnitIos, rewardedUnitIos, bannerUnitIos;
  bool isIOS = false;
  std::vector<std::string> networkNames{"Sunny Ads"};
  std::string countryCode = "US";
  // Second network (app-open and the visible banner).
  std::string appOpenAppId, appOpenUnit, appOpenBannerUnit;
  std::array<AdFormatSettings, kAdFormatCount> formats{};
  // Consent.
  bool consentRequired = false;  // the shipped settings ask for it
  bool privacyNotice = false;    // the game's own notice on Home; the shipped settings show it
  std::string privacyPolicyUrl;
  // Addresses (empty: not used).
  std::string remoteConfigUrl, analyticsUrl, geoIpUrl;
  int analyticsBatchSize = 20;
  float analyticsFlushSeconds = 30;

  const AdFormatSettings& format(AdFormat f) const { return formats[static_cast<int>(f)]; }
  AdFormatSettings& format(AdFormat f) { return formats[static_cast<int>(f)]; }

  /// Reads a settings file; members that are missing keep their defaults. False with `error` on a bad file.
  static bool Parse(std::string_view text, ServicesSettings& out, std::string& error);
};

/// The run's switches, set by the app from the command line before the first scene.
struct ServicesRun {
  std::optional<float> adsFill;  ///< --ads-fill: overrides every format's fill
  bool adsAuto = false;          ///< --ads-auto: every advertisement is watched to its end by itself
  bool offline = false;          ///< --offline: no network for the run
  /// Advertisements off and rewarded requests granted at once (runs that autoplay a battle).
  bool marketing = false;
  std::string remoteConfigUrl, analyticsUrl, geoIpUrl;  ///< from the command line
  std::string dataDir;                                  ///< where analytics.jsonl goes ("" = no file)
  ServicesSettings settings;                            ///< loaded settings (defaults until LoadServicesSettings)

  static ServicesRun& Get();
  /// Back to defaults (tests).
  static void Reset();
};

/// Loads assets/services/services.json (or `overridePath`), applies the run's --ads-fill. False and a logged error
/// when the file is unreadable or malformed; the defaults stay then.
bool LoadServicesSettings(const std::string& assetsDir, const std::string& overridePath, std::string& error);

/// True for http:// and https:// addresses with a host.
bool IsAcceptedUrl(std::string_view url);
/// The address to use: the command line's, else the store's `storeKey`, else the settings file's.
/// Addresses that are not http or https are refused with a warning (empty result).
std::string ResolveServiceUrl(const std::string& fromCommandLine, const SettingsStore* store, const char* storeKey,
                              const std::string& fromSettings);
/// A secret as it may appear in a log: its length and last four characters.
std::string MaskSecret(std::string_view secret);

// Stored keys of the service addresses and the SDK key (the settings store overrides the settings file).
inline constexpr const char* kRemoteConfigUrlKey = "RemoteConfigUrl";
inline constexpr const char* kAnalyticsUrlKey = "AnalyticsUrl";
inline constexpr const char* kGeoIpUrlKey = "GeoIpUrl";
inline constexpr const char* kMediationSdkKeyKey = "MediationSdkKey";

/// The seven remote values; a key missing from the answer reads as false or 0.
struct RemoteConfigValues {
  bool AOA_FirstOpen = false;
  bool AOA_SessionStart = false;
  bool AOA_SwitchApps = false;
  int64_t AOA_SwitchApps_Seconds = 0;
  bool Require_Internet = false;
  int64_t Time_Capping_Ingame = 0;
  int64_t Capping_After_Reward = 0;
};
/// Parses the remote configuration answer: a JSON object. Booleans may be true/false, 0/1 or
/// "true"/"false"; integers numbers or decimal text. nullopt with `error` when it is not an object
/// or a value has the wrong kind.
std::optional<RemoteConfigValues> ParseRemoteConfig(std::string_view body, std::string& error);

/// The geo-IP answer; every member is text.
struct Country {
  std::string status, country, countryCode, region, regionName, city, zip, lat, lon, timezone, isp, org;
};
/// Parses the geo-IP answer (a JSON object); members of another kind than text are read as their JSON text,
/// missing ones stay empty. nullopt with `error` when the body is not a JSON object.
std::optional<Country> ParseCountry(std::string_view body, std::string& error);

}  // namespace tb
