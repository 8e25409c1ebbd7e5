/*
 * Builds the text files for the items' descriptions and the spells' effects and descriptions. The
 * three lists are made by walking DemoItems or DemoSpells in order and adding one text per entry,
 * so a text's position matches its item or spell. Texts are looked up by name in two fixed maps,
 * and an entry without one gets a general sentence. BuildMSGStringFileImage then turns the lists
 * into file images.
 */
#include "demo/DemoDescriptions.h"

#include <map>

#include "demo/DemoMagic.h"
#include "demo/DemoTables.h"
#include "ui/TextDatabase.h"

namespace
{
// Items and spells with a text of their own; the rest share a plain one.
const std::map<std::u16string, std::u16string>& ItemTexts()
{
    // The keys must equal the item names letter for letter; a renamed item silently falls back to
    // the general text.
    static const std::map<std::u16string, std::u16string> s_texts = {
        {u"Dagger", u"A short blade with a leather-bound grip, light enough to throw."},
        {u"Long Sword", u"A straight, double-edged sword of good steel, balanced for one hand."},
        {u"Short Bow", u"A bow of horn and yew. It needs arrows to be of any use."},
        {u"Arrows", u"Goose-feathered arrows with iron heads."},
        {u"Round Shield", u"A wooden shield rimmed with iron."},
        {u"Leather Helm", u"A cap of boiled leather that turns a glancing blow."},
        {u"Healing Draught", u"A bitter red liquid that closes wounds when drunk."},
        {u"Wand of Sparks", u"A thin rod of copper. Each charge throws a fan of sparks."},
        {u"Brass Key", u"A heavy key, green with age."},
        {u"Pebble", u"A smooth grey pebble."},
        {u"Torch", u"A stick wrapped in pitch-soaked rags."},
        {u"Healing Herbs", u"A bundle of dried leaves that soothe pain when chewed."},
    };
    return s_texts;
}

// Points at string literals, which last as long as the program, so nothing is owned or freed. Both
// pointers must be set, as strings are built from them.
struct SpellTexts
{
    const char16_t* wzEffect;
    const char16_t* wzDescription;
};

const std::map<std::u16string, SpellTexts>& NamedSpellTexts()
{
    static const std::map<std::u16string, SpellTexts> s_texts = {
        {u"Fire Bolt",
         {u"A bolt of flame strikes one foe for fire damage.",
          u"The caster draws heat from the air and hurls it as a streak of fire."}},
        {u"Healing",
         {u"Restores hit points to one member of the party.",
          u"A warm light knits flesh and bone."}},
        {u"Rocket Blast",
         {u"A burst of force strikes every foe in the area.",
          u"An old and loud spell, more noise than subtlety."}},
    };
    return s_texts;
}
} // namespace

std::vector<std::u16string> DemoItemDescriptions()
{
    std::vector<std::u16string> texts;
    for (const DemoItem& item : DemoItems())
    {
        // find and end come from separate calls but belong to the same static map, which is why
        // they may be compared.
        const auto it = ItemTexts().find(item.name);
        // An item called Rope without a text would read "Rope, as a traveller carries it."
        texts.push_back(it != ItemTexts().end() ? it->second
                                                : item.name + u", as a traveller carries it.");
    }
    return texts;
}

std::vector<std::u16string> DemoSpellEffects()
{
    std::vector<std::u16string> texts;
    for (const DemoSpell& spell : DemoSpells())
    {
        const auto it = NamedSpellTexts().find(spell.name);
        // A spell with an empty name still adds an empty text. Skipping it would shift the texts
        // of all later spells.
        if (it != NamedSpellTexts().end())
            texts.emplace_back(it->second.wzEffect);
        else
            texts.push_back(spell.name.empty() ? u"" : u"A demonstration spell with no effect.");
    }
    return texts;
}

std::vector<std::u16string> DemoSpellDescriptions()
{
    std::vector<std::u16string> texts;
    for (const DemoSpell& spell : DemoSpells())
    {
        const auto it = NamedSpellTexts().find(spell.name);
        // The choice is the same as in DemoSpellEffects, so both lists have one text per spell and
        // equal lengths.
        if (it != NamedSpellTexts().end())
            texts.emplace_back(it->second.wzDescription);
        else
            texts.push_back(spell.name.empty() ? u"" : spell.name + u" fills a numbered place.");
    }
    return texts;
}

std::vector<DemoFile> BuildDemoDescriptionFiles()
{
    return {
        {ITEM_DESC_DATABASE, BuildMSGStringFileImage(DemoItemDescriptions(), true)},
        {SPELL_EFFECT_DATABASE, BuildMSGStringFileImage(DemoSpellEffects(), true)},
        {SPELL_DESC_DATABASE, BuildMSGStringFileImage(DemoSpellDescriptions(), true)},
    };
}
