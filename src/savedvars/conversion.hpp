/*
 * Turns a tree of loosely typed Lua values into the account model, reading it only through the
 * calls a Source offers. Control runs from account() down through one method per record, each
 * walking its table with fields() or entries() and passing scalars through the coercions, which
 * answer a zero, an empty text or nothing instead of failing. A malformed value therefore costs
 * only its own field or entry, never the whole conversion. Records that the source has converted
 * already are moved in where their tables would have been read. Nothing is kept between calls
 * except the reference to the source.
 */
#pragma once
// The one conversion from a VelmoraDB table to the account model, written
// once over a Source that answers kinds, scalars and the entries of a table.
// Two sources use it: a value tree (value.hpp) and the live Lua interpreter,
// which converts without building a tree first.
//
// Source requirements (Node is a cheap handle to one value):
//   ValueKind kind(Node); double number(Node); std::string_view string(Node);
//   bool boolean(Node); void forEach(Node table, F f) calling f(Node key, Node value).
// A source may also hold characters and auction items converted earlier, in
// place of their tables (a reader that converts records as it reads them):
//   model::CharacterPtr takeCharacter(Node); ItemNode takeItem(Node), which
//   answer null and an empty node for any other value.
//
// Record tables are walked once and dispatched by key, each occurrence of a
// key setting its field completely, so a repeated key behaves like a Lua
// table constructor: the last one wins.

#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "model/account.hpp"
#include "savedvars/lua_number.hpp"
#include "savedvars/value.hpp"

namespace velmora::savedvars::conversion {

// An auction item converted ahead of its table's conversion, already in the
// node the item map will hold (its key and ItemID are set on insertion).
using ItemNode = std::map<int64_t, model::AHItem>::node_type;

// N counts the literal's closing zero: for "name" N is 5, so the size must be 4 and 4 bytes are
// compared. The size test comes first, which keeps memcmp inside a shorter name.
template <size_t N>
inline bool is(std::string_view name, const char (&literal)[N]) {
    return name.size() == N - 1 && std::memcmp(name.data(), literal, N - 1) == 0;
}

template <typename Source>
class Converter {
public:
    using Node = typename Source::Node;
    // The source is borrowed and must outlive the converter.
    explicit Converter(Source& source) : src_(source) {}

    // A key that is missing leaves its field at the model's default, and an unknown key is
    // ignored, so tables with fewer or more fields still convert.
    model::AccountData account(Node table) {
        model::AccountData account;
        fields(table, [&](std::string_view name, Node v) {
            if (is(name, "lastSync")) {
                account.LastSync = integer(v);
            } else if (is(name, "addonVersion")) {
                // Stricter than text(): a number here gives an empty version, not its text form.
                account.AddonVersion = isString(v) ? std::string(src_.string(v)) : std::string();
            } else if (is(name, "characters")) {
                // Cleared so that a repeated "characters" key replaces the earlier map instead of
                // merging with it. A value that is not a table leaves the map empty.
                account.Characters.clear();
                entries(v, [&](Node key, Node value) {
                    // An entry that is not a table is passed over, and a character stored earlier
                    // under the same key stays.
                    if (!isTable(value)) return;
                    account.Characters.insert_or_assign(text(key), characterPtr(value));
                });
            } else if (is(name, "ahPrices")) {
                if (isTable(v)) {
                    account.AHPrices = ahPrices(v);
                } else {
                    account.AHPrices.reset();
                }
            }
        });
        // Runs after the walk because table entries come in no promised order, and a repeated key
        // may still replace the characters.
        account.CalculateTotals();
        return account;
    }

    // The records a reader may convert on its own, as soon as each is read.
    model::Character character(Node table) {
        // Starts from a default record and fills it in whatever order the keys arrive, so no
        // branch may rely on another field being set already.
        model::Character c;
        fields(table, [&](std::string_view name, Node v) {
            if (is(name, "name")) {
                c.Name = text(v);
            } else if (is(name, "realm")) {
                c.Realm = text(v);
            } else if (is(name, "class")) {
                c.Class = text(v);
            } else if (is(name, "race")) {
                c.Race = text(v);
            } else if (is(name, "faction")) {
                c.Faction = text(v);
            } else if (is(name, "level")) {
                c.Level = integer(v);
            } else if (is(name, "money")) {
                c.Money = integer(v);
            } else if (is(name, "lastUpdate")) {
                c.LastUpdate = integer(v);
            } else if (is(name, "bankLastUpdate")) {
                c.BankLastUpdate = integer(v);
            } else if (is(name, "guild")) {
                // Empty in two cases: the value is not a table, or guild() finds no name in it.
                c.Guild = isTable(v) ? guild(v) : std::nullopt;
            } else if (is(name, "bags")) {
                // bags() answers an empty map for a non-table, so such a value also clears bags
                // read from an earlier occurrence of the key. The equipment, professions and
                // cooldowns branches work alike.
                c.Bags = bags(v);
            } else if (is(name, "bank")) {
                c.Bank = bags(v);
            } else if (is(name, "equipment")) {
                c.Equipment = equipment(v);
            } else if (is(name, "professions")) {
                c.Professions = professions(v);
            } else if (is(name, "cooldowns")) {
                c.Cooldowns = cooldowns(v);
            } else if (is(name, "spec")) {
                // An absent spec differs from a table with no known fields, which gives a present
                // record of defaults.
                c.Spec = isTable(v) ? std::optional(spec(v)) : std::nullopt;
            } else if (is(name, "combatStats")) {
                c.CombatStats = isTable(v) ? std::optional(combatStats(v)) : std::nullopt;
            }
        });
        return c;
    }

    // The ID comes from the caller, since it is the key under which the item's table is stored. No
    // field inside the table can change it.
    model::AHItem ahItem(int64_t itemID, Node table) {
        model::AHItem item;
        item.ItemID = itemID;
        fields(table, [&](std::string_view name, Node v) {
            if (is(name, "name")) {
                item.Name = text(v);
            } else if (is(name, "category")) {
                item.Category = text(v);
            } else if (is(name, "subCategory")) {
                item.SubCategory = text(v);
            } else if (is(name, "icon")) {
                item.Icon = text(v);
            } else if (is(name, "quality")) {
                item.Quality = integer(v);
            } else if (is(name, "price")) {
                item.CurrentPrice = integer(v);
            } else if (is(name, "lastUpdate")) {
                item.LastUpdate = integer(v);
            } else if (is(name, "source")) {
                item.Source = text(v);
            } else if (is(name, "needsEnrichment")) {
                item.NeedsEnrichment = boolean(v);
            } else if (is(name, "history")) {
                item.History.clear();
                // Kept even when the price does not read as a number (then 0).
                entries(v, [&](Node key, Node price) {
                    // The end() hint makes insertion cheap when keys arrive in ascending order. In
                    // another order the map is still correct and only the search costs more. A
                    // price of "12.9" is stored as 12.
                    item.History.insert_or_assign(item.History.end(), text(key), numericKey(price));
                });
            }
        });
        return item;
    }

private:
    // True only when the source offers both calls. A source with just one of them compiles, but
    // its ready-made records are never asked for.
    static constexpr bool kTakesRecords = requires(Source& s, Node n) {
        s.takeCharacter(n);
        s.takeItem(n);
    };

    // A null answer from the source means the node is no converted record, so it is read as a
    // table. The result is shared and const, so later holders cannot alter it.
    model::CharacterPtr characterPtr(Node table) {
        if constexpr (kTakesRecords) {
            if (model::CharacterPtr taken = src_.takeCharacter(table)) return taken;
        }
        return std::make_shared<const model::Character>(character(table));
    }

    // Adds one item under `id`, taking the source's finished node when there is one and reading
    // the table otherwise. Both ways end with ItemID equal to the map key and replace an item
    // already there.
    void putItem(std::map<int64_t, model::AHItem>& items, int64_t id, Node table) {
        if constexpr (kTakesRecords) {
            if (ItemNode node = src_.takeItem(table)) {
                // A map key may be changed only while its node is outside a map, so this must come
                // before the insert.
                node.key() = id;
                node.mapped().ItemID = id;
                // When the key is already present, insert leaves the node with its owner and
                // returns the existing element. That is why the node is tested next and its item
                // moved over the old one.
                auto at = items.insert(items.end(), std::move(node));
                if (node) at->second = std::move(node.mapped());  // the key was there: the later one wins
                return;
            }
        }
        // The whole item is built before the map is touched.
        items.insert_or_assign(items.end(), id, ahItem(id, table));
    }

    // ------------------------------------------------------------ coercions

    bool isTable(Node v) { return src_.kind(v) == ValueKind::Table; }
    // The kind must be checked before a scalar is read: the coercions call string(), number() and
    // boolean() only on a node of the matching kind.
    bool isString(Node v) { return src_.kind(v) == ValueKind::String; }
    bool isNumber(Node v) { return src_.kind(v) == ValueKind::Number; }

    // "string": a string as it is, a number as its text form.
    std::string text(Node v) {
        // Other kinds, such as a boolean or a table, give an empty text. As map keys they would
        // therefore all meet in the "" entry.
        switch (src_.kind(v)) {
            case ValueKind::String: return std::string(src_.string(v));
            case ValueKind::Number: return numberText(src_.number(v));
            default: return {};
        }
    }
    // "integer": a number truncated toward zero.
    int64_t integer(Node v) { return isNumber(v) ? truncateToInt64(src_.number(v)) : 0; }
    // Keeps "no number" apart from a real 0, which integer() cannot do. 3.9 gives 3, while the
    // string "3" gives nothing.
    std::optional<int64_t> optionalInteger(Node v) {
        if (isNumber(v)) return truncateToInt64(src_.number(v));
        return std::nullopt;
    }
    // A string gives 0 even when it spells a number; only numericKey() reads those.
    double floating(Node v) { return isNumber(v) ? src_.number(v) : 0; }
    // Only a real boolean true counts. The number 1 and the string "true" give false, unlike Lua's
    // own idea of truth.
    bool boolean(Node v) { return src_.kind(v) == ValueKind::Boolean && src_.boolean(v); }
    // "numeric key": a number, or a string that reads as one, truncated.
    int64_t numericKey(Node v) {
        // The key 12 and the string "12" both give 12 and so name the same entry. Keys that cannot
        // be read give 0 and share that one slot, where the last stays.
        switch (src_.kind(v)) {
            case ValueKind::Number: return truncateToInt64(src_.number(v));
            case ValueKind::String:
                if (auto n = readLuaNumber(src_.string(v))) return truncateToInt64(*n);
                return 0;
            default: return 0;
        }
    }

    // Every entry of a table (nothing for a non-table).
    template <typename F>
    void entries(Node v, F f) {
        // The kind test lives here, so callers may pass any node and forEach never sees a
        // non-table.
        if (isTable(v)) src_.forEach(v, f);
    }
    // The string-keyed entries of a record table.
    template <typename F>
    void fields(Node v, F f) {
        entries(v, [&](Node key, Node value) {
            // Entries with number keys are dropped here, not turned into text, so a record's array
            // part is ignored. The callbacks compare the name and do not keep the view.
            if (isString(key)) f(src_.string(key), value);
        });
    }

    // ------------------------------------------------------------ layouts

    std::optional<model::Guild> guild(Node table) {
        model::Guild g;
        fields(table, [&](std::string_view name, Node v) {
            if (is(name, "name")) {
                g.Name = text(v);
            } else if (is(name, "rank")) {
                g.Rank = text(v);
            } else if (is(name, "rankIndex")) {
                g.RankIndex = integer(v);
            }
        });
        // Decided after the walk, since the name may follow the rank. A rank without a name counts
        // as no guild.
        if (g.Name.empty()) return std::nullopt;
        return g;
    }

    model::BagItem bagItem(Node table) {
        model::BagItem item;
        fields(table, [&](std::string_view name, Node v) {
            if (is(name, "id")) {
                item.ID = integer(v);
            } else if (is(name, "count")) {
                item.Count = integer(v);
            } else if (is(name, "link")) {
                item.Link = text(v);
            } else if (is(name, "name")) {
                item.Name = text(v);
            } else if (is(name, "auctionPrice")) {
                // Optional, so an item without a price is not taken for one priced 0.
                item.AuctionPrice = optionalInteger(v);
            }
        });
        return item;
    }

    // Size and items are read independently: the size is not checked against the number of items
    // or their slot numbers.
    model::Bag bag(Node table) {
        model::Bag b;
        fields(table, [&](std::string_view name, Node v) {
            if (is(name, "size")) {
                b.Size = integer(v);
            } else if (is(name, "items")) {
                b.Items.clear();
                entries(v, [&](Node key, Node value) {
                    // The key is the slot number in the bag. Non-table values are skipped, so an
                    // empty slot has no entry.
                    if (isTable(value)) b.Items.insert_or_assign(b.Items.end(), numericKey(key), bagItem(value));
                });
            }
        });
        return b;
    }

    // The container layout of "bags" and "bank".
    std::map<int64_t, model::Bag> bags(Node table) {
        std::map<int64_t, model::Bag> out;
        entries(table, [&](Node key, Node value) {
            // Two keys that read as the same number are not merged: the later bag replaces the
            // earlier one with all its items.
            if (isTable(value)) out.insert_or_assign(out.end(), numericKey(key), bag(value));
        });
        return out;
    }

    std::map<int64_t, model::EquipmentSlot> equipment(Node table) {
        std::map<int64_t, model::EquipmentSlot> out;
        entries(table, [&](Node key, Node value) {
            // Checked before a slot is made, so a stray scalar adds no blank slot to the map.
            if (!isTable(value)) return;
            model::EquipmentSlot slot;
            fields(value, [&](std::string_view name, Node v) {
                if (is(name, "id")) {
                    slot.ID = integer(v);
                } else if (is(name, "link")) {
                    slot.Link = text(v);
                } else if (is(name, "name")) {
                    slot.Name = text(v);
                }
            });
            // Stored only once all the slot's fields are read. A table without known fields still
            // gives a default slot.
            out.insert_or_assign(out.end(), numericKey(key), std::move(slot));
        });
        return out;
    }

    std::map<std::string, model::Profession> professions(Node table) {
        std::map<std::string, model::Profession> out;
        entries(table, [&](Node key, Node value) {
            if (!isTable(value)) return;
            model::Profession p;
            fields(value, [&](std::string_view name, Node v) {
                if (is(name, "skill")) {
                    p.Skill = integer(v);
                } else if (is(name, "maxSkill")) {
                    p.MaxSkill = integer(v);
                } else if (is(name, "icon")) {
                    p.Icon = text(v);
                }
            });
            // Keyed by text, so a number key becomes its text form. There is no end() hint here,
            // as nothing suggests that names arrive sorted.
            out.insert_or_assign(text(key), std::move(p));
        });
        return out;
    }

    std::map<std::string, model::Cooldown> cooldowns(Node table) {
        std::map<std::string, model::Cooldown> out;
        entries(table, [&](Node key, Node value) {
            if (!isTable(value)) return;
            model::Cooldown c;
            fields(value, [&](std::string_view name, Node v) {
                if (is(name, "spellId")) {
                    c.SpellID = integer(v);
                } else if (is(name, "readyAt")) {
                    c.ReadyAt = integer(v);
                } else if (is(name, "remaining")) {
                    c.Remaining = integer(v);
                } else if (is(name, "ready")) {
                    // Taken as stored; it is not worked out from readyAt or remaining, so the
                    // three may disagree.
                    c.Ready = boolean(v);
                }
            });
            out.insert_or_assign(text(key), c);
        });
        return out;
    }

    // The point total is read from its own key and not summed from the trees, so a table lacking
    // it gives the default even when the trees hold points.
    model::SpecInfo spec(Node table) {
        model::SpecInfo s;
        fields(table, [&](std::string_view name, Node v) {
            if (is(name, "activeSpec")) {
                s.ActiveSpec = integer(v);
            } else if (is(name, "totalPoints")) {
                s.TotalPoints = integer(v);
            } else if (is(name, "primaryTree")) {
                // Stays empty without a number, since 0 could be mistaken for a real tree.
                s.PrimaryTree = optionalInteger(v);
            } else if (is(name, "primaryTreeName")) {
                if (isString(v)) {
                    // Accepts strings only. A number resets the name, where text() would have
                    // turned it into digits.
                    s.PrimaryTreeName = std::string(src_.string(v));
                } else {
                    s.PrimaryTreeName.reset();
                }
            } else if (is(name, "trees")) {
                // Emptied first, so trees from an earlier "trees" value do not remain beside the
                // new ones.
                s.Trees.clear();
                entries(v, [&](Node key, Node value) {
                    if (isTable(value)) s.Trees.insert_or_assign(s.Trees.end(), numericKey(key), tree(value));
                });
            }
        });
        return s;
    }

    model::TalentTree tree(Node table) {
        model::TalentTree t;
        fields(table, [&](std::string_view name, Node v) {
            if (is(name, "name")) {
                t.Name = text(v);
            } else if (is(name, "points")) {
                t.Points = integer(v);
            } else if (is(name, "icon")) {
                t.Icon = text(v);
            }
        });
        return t;
    }

    model::CombatStats combatStats(Node table) {
        model::CombatStats stats;
        fields(table, [&](std::string_view name, Node v) {
            // The model's list pairs each key with a member pointer, so a stat added there is read
            // here without a change. A key not in the list falls through and is ignored.
            for (const auto& field : model::kCombatStatFields) {
                if (name == field.key) {
                    // A value that is not a number stores 0, which also overwrites a number read
                    // earlier under the same key.
                    stats.*field.member = floating(v);
                    return;
                }
            }
        });
        return stats;
    }

    model::AHPrices ahPrices(Node table) {
        model::AHPrices prices;
        fields(table, [&](std::string_view name, Node v) {
            if (is(name, "scanTime")) {
                prices.ScanTime = integer(v);
            } else if (is(name, "realm")) {
                prices.Realm = text(v);
            } else if (is(name, "faction")) {
                prices.Faction = text(v);
            } else if (is(name, "items")) {
                // Only the items start afresh; scan time, realm and faction keep what their own
                // keys set.
                prices.Items.clear();
                entries(v, [&](Node key, Node value) {
                    // Scalars end here. A source that hands over finished items must still report
                    // their nodes as tables, or they never reach putItem(). The same test guards
                    // characters in account().
                    if (!isTable(value)) return;
                    putItem(prices.Items, numericKey(key), value);
                });
            }
        });
        return prices;
    }

    // Not const, because taking a finished record may change the source.
    Source& src_;
};

}  // namespace velmora::savedvars::conversion
