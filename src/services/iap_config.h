// The catalogue of twelve store products, in the fixed index order the shop and pop-ups buy by.
#pragma once
#include <string>
#include <vector>

#include "platform/singleton.h"
#include "platform/store.h"
#include "services/game_config_model.h"

namespace tw {

class IAPConfig : public Singleton<IAPConfig> {
 public:
  std::vector<IAPItem> allProducts;

  // Builds the catalogue; every id is the bundle id + "." + the product's suffix.
  void Init();
  // The store's definitions of the catalogue, in order (one debug line per product).
  std::vector<ProductDefinition> GetAllProducts() const;
  // The entry with exactly this id, nullptr when none.
  const IAPItem* Find(const std::string& productID) const;
};

}  // namespace tw
