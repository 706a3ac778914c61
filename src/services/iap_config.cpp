// The product catalogue.
#include "services/iap_config.h"

#include "platform/log.h"
#include "services/game_config_key.h"

namespace tw {

// Builds the product catalogue from a fixed table and answers lookups against it. Init has to run
// before the other two methods, which read allProducts and find it empty until then.
// GetAllProducts narrows the entries to id and type, while Find hands out the full entry with its
// price and amounts.
void IAPConfig::Init() {
  struct Row {
    const char* suffix;
    ProductType type;
    float price;
    int32_t coins, recall, tip, exchange;
  };
  static const Row kRows[] = {
      {"gift", ProductType::Consumable, 4.99f, 1000, 10, 10, 10},
      {"noads", ProductType::NonConsumable, 2.99f, 0, 0, 0, 0},
      {"pack1", ProductType::Consumable, 8.99f, 1000, 10, 10, 10},
      {"pack2", ProductType::Consumable, 14.99f, 2000, 20, 20, 20},
      {"pack3", ProductType::Consumable, 29.99f, 5000, 50, 50, 50},
      {"recallpack", ProductType::Consumable, 2.99f, 0, 10, 0, 0},
      {"tippack", ProductType::Consumable, 2.99f, 0, 0, 10, 0},
      {"exchangepack", ProductType::Consumable, 2.99f, 0, 0, 0, 10},
      {"coins1", ProductType::Consumable, 3.99f, 1000, 0, 0, 0},
      {"coins2", ProductType::Consumable, 6.99f, 2000, 0, 0, 0},
      {"coins3", ProductType::Consumable, 14.99f, 5000, 0, 0, 0},
      {"piggybank", ProductType::Consumable, 1.99f, 1500, 0, 0, 0},
  };
  const std::string bundle = GameConfigKey::kAppBundleId();
  // Emptied first, so a second Init rebuilds the entries instead of doubling them. Pointers from
  // an earlier Find do not survive this.
  allProducts.clear();
  for (const Row& r : kRows)
    allProducts.push_back({bundle + "." + r.suffix, r.type, r.price, r.coins, r.recall, r.tip, r.exchange});
}

std::vector<ProductDefinition> IAPConfig::GetAllProducts() const {
  std::vector<ProductDefinition> out;
  for (const auto& item : allProducts) {
    Log::Info("IAP Products:" + item.productID);
    out.push_back({item.productID, item.productType});
  }
  return out;
}

const IAPItem* IAPConfig::Find(const std::string& productID) const {
  // The pointer aims into allProducts and holds only until that vector changes.
  for (const auto& item : allProducts)
    if (item.productID == productID) return &item;
  return nullptr;
}

}  // namespace tw
