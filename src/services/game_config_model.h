// The remote configuration's records: the reply, the stored configuration and the game settings in it.
#pragma once
#include <cmath>
#include <concepts>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "platform/json.h"
#include "platform/record_file.h"

namespace tw {

// The settings the server steers, with the values that apply until it says otherwise.
struct GameConfigModel {
  int32_t interstitial_ad_interval = 180;   // seconds between two interstitials at least
  int32_t interstitial_ad_show_level = 11;  // interstitials from this highest level on
  int32_t banner_ad_show_level = 11;
  int32_t mrec_ad_show_level = 8;
  bool show_banner_ad = false;     // also picks the level screen with room for a banner
  int32_t level_success_type = 0;  // won-screen variant: 0 default, 1 with a medium rectangle, 2
  int32_t level_fail_type = 0;     // lost-screen variant: 0 default, 1 with a medium rectangle
  int32_t game_buffer_type = 0;    // extra tray slot: 0 not offered, 1 for coins, 2 for a video
  bool game_preget_grid = false;   // offer that slot before a level starts
  bool piggy_ad_type = false;      // swaps the piggy bank's purchase and video buttons
  bool operator==(const GameConfigModel&) const = default;
};

enum class ProductType : int32_t { Consumable = 0, NonConsumable = 1, Subscription = 2 };

// One store product with what it grants.
struct IAPItem {
  std::string productID;
  ProductType productType = ProductType::Consumable;
  float price = 0.f;
  int32_t value = 0;  // coins
  int32_t recallCount = 0;
  int32_t tipCount = 0;
  int32_t exchangeCount = 0;
  bool operator==(const IAPItem&) const = default;
};

struct VipPlacementModel {
  std::string id;
  float price = 0.f;
  bool operator==(const VipPlacementModel&) const = default;
};

struct VipConfigModels {
  std::optional<VipPlacementModel> vip_product;
  bool fv = true;
  bool xs_price = true;
  bool operator==(const VipConfigModels&) const = default;
};

struct ResponseDataModel {
  int32_t version = 0;    // not used
  std::string ms = "sh";  // the server's label, reported in the first-view event
  std::vector<IAPItem> iap_diamonds;
  VipConfigModels vip_config;
  GameConfigModel game;
};

struct ResponseModel {
  ResponseDataModel data;
};

// The configuration in force, as stored in "/GlobalConfig.dat" (member order is the stored order).
struct GlobalConfigModel {
  int32_t version = 0;         // never set
  bool haveLocalData = false;  // never set
  std::string ms;
  std::vector<IAPItem> iapDiamonds;
  VipConfigModels iapVipConfig;
  GameConfigModel gameConfig;
  bool operator==(const GlobalConfigModel&) const = default;
};

// ---- Reading replies: a member of the wrong type refuses the whole reply -------------------------
// Each Read answers false when the member is there with a value its field cannot hold; an absent
// member keeps the field's default. A whole number written as 2.0 is still a number; null stands for
// "none" where the field can be none (a text, a list, the VIP product), elsewhere it is a wrong type.

namespace config_json {

inline bool Read(const Json& j, const char* key, int32_t& field) {
  auto it = j.find(key);
  if (it == j.end()) return true;
  if (it->is_number_unsigned()) {
    auto v = it->get<uint64_t>();
    if (v > static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) return false;
    field = static_cast<int32_t>(v);
    return true;
  }
  if (it->is_number_integer()) {
    auto v = it->get<int64_t>();
    if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max()) return false;
    field = static_cast<int32_t>(v);
    return true;
  }
  if (it->is_number_float()) {
    double v = it->get<double>();
    if (!std::isfinite(v) || v != std::trunc(v) || v < std::numeric_limits<int32_t>::min() ||
        v > std::numeric_limits<int32_t>::max())
      return false;
    field = static_cast<int32_t>(v);
    return true;
  }
  return false;
}

inline bool Read(const Json& j, const char* key, bool& field) {
  auto it = j.find(key);
  if (it == j.end()) return true;
  if (!it->is_boolean()) return false;
  field = it->get<bool>();
  return true;
}

inline bool Read(const Json& j, const char* key, float& field) {
  auto it = j.find(key);
  if (it == j.end()) return true;
  if (!it->is_number()) return false;
  double v = it->get<double>();
  if (!std::isfinite(v) || std::fabs(v) > std::numeric_limits<float>::max()) return false;
  field = static_cast<float>(v);
  return true;
}

inline bool Read(const Json& j, const char* key, std::string& field) {
  auto it = j.find(key);
  if (it == j.end() || it->is_null()) return true;
  if (!it->is_string()) return false;
  field = it->get<std::string>();
  return true;
}

inline bool Read(const Json& j, const char* key, ProductType& field) {
  auto it = j.find(key);
  if (it == j.end()) return true;
  int32_t v = -1;
  if (!Read(j, key, v) || v < 0 || v > 2) return false;
  field = static_cast<ProductType>(v);
  return true;
}

template <typename T>
bool Read(const Json& j, const char* key, T& field) requires requires(const Json& x, T& r) {
  { ReadConfig(x, r) } -> std::same_as<bool>;
}
{
  auto it = j.find(key);
  if (it == j.end()) return true;
  return ReadConfig(*it, field);
}

template <typename T>
bool Read(const Json& j, const char* key, std::optional<T>& field) {
  auto it = j.find(key);
  if (it == j.end()) return true;
  if (it->is_null()) {
    field.reset();
    return true;
  }
  T value{};
  if (!ReadConfig(*it, value)) return false;
  field = std::move(value);
  return true;
}

template <typename T>
bool Read(const Json& j, const char* key, std::vector<T>& field) {
  auto it = j.find(key);
  if (it == j.end() || it->is_null()) return true;
  if (!it->is_array()) return false;
  std::vector<T> items;
  for (const auto& e : *it) {
    T value{};
    if (!ReadConfig(e, value)) return false;
    items.push_back(std::move(value));
  }
  field = std::move(items);
  return true;
}

}  // namespace config_json

// ReadConfig(json, record): true when json is an object whose members all fit the record; the record
// then holds them, with defaults for the absent ones. Members the record does not know are ignored.
#define TW_CONFIG_READ_ONE(field) ok = ok && ::tw::config_json::Read(j, #field, r.field);
#define TW_CONFIG_JSON(Type, ...)                                              \
  inline bool ReadConfig(const ::tw::Json& j, Type& r) {                       \
    if (!j.is_object()) return false;                                          \
    bool ok = true;                                                            \
    NLOHMANN_JSON_EXPAND(NLOHMANN_JSON_PASTE(TW_CONFIG_READ_ONE, __VA_ARGS__)) \
    return ok;                                                                 \
  }

TW_CONFIG_JSON(GameConfigModel, interstitial_ad_interval, interstitial_ad_show_level, banner_ad_show_level,
               mrec_ad_show_level, show_banner_ad, level_success_type, level_fail_type, game_buffer_type,
               game_preget_grid, piggy_ad_type)
TW_CONFIG_JSON(IAPItem, productID, productType, price, value, recallCount, tipCount, exchangeCount)
TW_CONFIG_JSON(VipPlacementModel, id, price)
TW_CONFIG_JSON(VipConfigModels, vip_product, fv, xs_price)
TW_CONFIG_JSON(ResponseDataModel, version, ms, iap_diamonds, vip_config, game)
TW_CONFIG_JSON(ResponseModel, data)

// ---- The stored record's layout ---------------------------------------------------------------------

inline const RecordDesc& RecordDescOf(RecordTag<GameConfigModel>) {
  static const RecordDesc d =
      RecordLayout<GameConfigModel>("GameConfigModel")
          .Field("interstitial_ad_interval", &GameConfigModel::interstitial_ad_interval)
          .Field("interstitial_ad_show_level", &GameConfigModel::interstitial_ad_show_level)
          .Field("banner_ad_show_level", &GameConfigModel::banner_ad_show_level)
          .Field("mrec_ad_show_level", &GameConfigModel::mrec_ad_show_level)
          .Field("show_banner_ad", &GameConfigModel::show_banner_ad)
          .Field("level_success_type", &GameConfigModel::level_success_type)
          .Field("level_fail_type", &GameConfigModel::level_fail_type)
          .Field("game_buffer_type", &GameConfigModel::game_buffer_type)
          .Field("game_preget_grid", &GameConfigModel::game_preget_grid)
          .Field("piggy_ad_type", &GameConfigModel::piggy_ad_type);
  return d;
}

inline const RecordDesc& RecordDescOf(RecordTag<IAPItem>) {
  static const RecordDesc d = RecordLayout<IAPItem>("IAPItem")
                                  .Field("productID", &IAPItem::productID)
                                  .Field("productType", &IAPItem::productType, "ProductType")
                                  .Field("price", &IAPItem::price)
                                  .Field("value", &IAPItem::value)
                                  .Field("recallCount", &IAPItem::recallCount)
                                  .Field("tipCount", &IAPItem::tipCount)
                                  .Field("exchangeCount", &IAPItem::exchangeCount);
  return d;
}

inline const RecordDesc& RecordDescOf(RecordTag<VipPlacementModel>) {
  static const RecordDesc d = RecordLayout<VipPlacementModel>("VipPlacementModel")
                                  .Field("id", &VipPlacementModel::id)
                                  .Field("price", &VipPlacementModel::price);
  return d;
}

inline const RecordDesc& RecordDescOf(RecordTag<VipConfigModels>) {
  static const RecordDesc d = RecordLayout<VipConfigModels>("VipConfigModels")
                                  .Field("vip_product", &VipConfigModels::vip_product)
                                  .Field("fv", &VipConfigModels::fv)
                                  .Field("xs_price", &VipConfigModels::xs_price);
  return d;
}

inline const RecordDesc& RecordDescOf(RecordTag<GlobalConfigModel>) {
  static const RecordDesc d = RecordLayout<GlobalConfigModel>("GlobalConfigModel")
                                  .Field("version", &GlobalConfigModel::version)
                                  .Field("haveLocalData", &GlobalConfigModel::haveLocalData)
                                  .Field("ms", &GlobalConfigModel::ms)
                                  .Field("iapDiamonds", &GlobalConfigModel::iapDiamonds)
                                  .Field("iapVipConfig", &GlobalConfigModel::iapVipConfig)
                                  .Field("gameConfig", &GlobalConfigModel::gameConfig);
  return d;
}

}  // namespace tw
