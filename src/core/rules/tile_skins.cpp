/*
 * Holds a fixed table of picture paths, one inner list per skin, and hands out a reference to it.
 * A helper puts the common folder prefix before each code, so the table itself lists bare code
 * points. The table is built on the first call and shared by later ones, so callers must not
 * change it and need not copy it. Positions carry meaning: the outer index picks the skin and the
 * inner index the picture, so reordering either changes what an index refers to.
 */
#include "core/rules/tile_skins.h"

namespace tw::rules {
namespace {

// Turns "1F34E" into "emoji/1F34E". The codes are joined as given, with no check of spelling or of
// whether a picture exists.
std::vector<std::string> Emoji(std::initializer_list<const char*> codes) {
  std::vector<std::string> v;
  for (const char* c : codes) v.push_back(std::string("emoji/") + c);
  return v;
}

}  // namespace

const std::vector<std::vector<std::string>>& TileSkinSprites() {
  // Every skin has the same number of pictures, so a level deals the same kinds whatever the skin.
  // Within a skin the pictures differ in outline and colour, so none is mistaken at tile size.
  static const std::vector<std::vector<std::string>> skins = {
      Emoji({"1F34E", "1F350", "1F34A", "1F34B", "1F34C", "1F349", "1F347", "1F353", "1F352",
             "1F351", "1F34D", "1F95D", "1F965", "1F951", "1F955", "1F33D", "1F346", "1F344",
             "1F966", "1F950", "1F9C0", "1F369", "1F36A", "1F36D", "1F9C1", "1F366"}),  // fruit
      Emoji({"1F436", "1F431", "1F993", "1F989", "1F430", "1F98A", "1F43B", "1F43C", "1F428",
             "1F98C", "1F994", "1F42E", "1F437", "1F438", "1F435", "1F414", "1F427", "1F426",
             "1F984", "1F98B", "1F41D", "1F41E", "1F422", "1F40D", "1F992", "1F418"}),  // animals
      Emoji({"1F36C", "1F36D", "1F36B", "1F369", "1F36A", "1F382", "1F370", "1F9C1", "1F967",
             "1F36E", "1F36F", "1F366", "1F367", "1F368", "1F361", "1F95E", "1F9C7", "1F950",
             "1F968", "1F37F", "1F95C", "1F9CB", "1F95B", "1F375", "1F9C3", "1F960"}),  // sweets
      Emoji({"1F354", "1F355", "1F32D", "1F35F", "1F32E", "1F32F", "1F96A", "1F373", "1F95A",
             "1F953", "1F357", "1F356", "1F364", "1F363", "1F359", "1F35C", "1F35D", "1F372",
             "1F957", "1F96F", "1F35E", "1F96B", "1F95F", "1F362", "1F371", "1F958"}),  // meals
      Emoji({"1F41F", "1F420", "1F421", "1F988", "1F42C", "1F433", "1F419", "1F991", "1F990",
             "1F99E", "1F980", "1F41A", "1F9AD", "1F9AA", "1FAB8", "1F30A", "2693",  "26F5",
             "1F3DD", "1F3A3", "1F3D6", "1F6DF", "1F40A", "1F9A6", "1F9A9", "1F427"}),  // sea
      Emoji({"1F339", "1F33B", "1F337", "1F33A", "1F338", "1F98B", "1F490", "1FAB7", "1F335",
             "1F334", "1F332", "1F333", "1F331", "1F340", "1F341", "1F344", "1F33E", "1FAB4",
             "1F41D", "1F40C", "1F330", "1FAB5", "1F308", "1F319", "1F31E", "1F41E"}),  // garden
      Emoji({"26BD",  "1F3C0", "1F3C8", "26BE",  "1F3BE", "1F93F", "1F3B1", "1F3D3", "1F3F8",
             "1F3D2", "1F94C", "26F3",  "1F3F9", "1F94A", "1F94B", "1F6F9", "26F8",  "1F3B2",
             "1F6F7", "1F3AF", "1F3B3", "1F3C6", "1F3C5", "1F94F", "1FA81", "1F3BD"}),  // sports
      Emoji({"1F697", "1F695", "1F68C", "1F693", "1F6A8", "1F692", "1F69A", "1F69C", "1F3CE",
             "1F3CD", "1F6B2", "1F6F4", "1F682", "1F684", "1F68B", "2708",  "1F681", "1F680",
             "1F6F8", "1F6A2", "1F6A4", "1F6A0", "1F3A0", "1F6FA", "1F6A5", "1F6F6"}),  // vehicles
      Emoji({"1F4A1", "1F381", "1F388", "1F380", "1F4F7", "1F4FA", "260E",  "23F0",  "1F511",
             "1F512", "1F514", "1F4DA", "2702",  "1F58D", "1F4CE", "1F9F2", "1F528", "1F50B",
             "1F3A8", "1F3B8", "1F941", "1F3BA", "1F451", "1F48E", "1F453", "1F9F8"}),  // objects
  };
  // The static lives until the program ends, which keeps the returned reference valid; its
  // initialisation is thread-safe in C++.
  return skins;
}

}  // namespace tw::rules
