// SPDX-License-Identifier: GPL-3.0-or-later
#include "render/EditorPicture.h"

#include "corvel/UpdateCheck.h"
#include "editor/OndrelChorusEditor.h"
#include "ondrel/BuildInfo.h"
#include "render/OutputFiles.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace ondrel::render
{
namespace
{
    constexpr int menuGap = 2;

    /** A menu as the framework's pop-up draws it (its look and feel's own drawing, item by
        item, at its ideal sizes), for a picture: the pop-up itself needs a display to open. */
    class MenuPicture : public juce::Component
    {
    public:
        explicit MenuPicture (const juce::PopupMenu& m)
        {
            for (juce::PopupMenu::MenuItemIterator it (m); it.next();)
                items.push_back (it.getItem());
        }

        void parentHierarchyChanged() override
        {
            auto& lf = getLookAndFeel();
            const auto border = lf.getPopupMenuBorderSizeWithOptions (options);
            int width = 0, height = 2 * border;
            heights.clear();
            for (const auto& item : items)
            {
                int w = 0, h = 0;
                lf.getIdealPopupMenuItemSizeWithOptions (item.text, item.isSeparator, -1, w, h, options);
                width = std::max (width, w);
                heights.push_back (h);
                height += h;
            }
            setSize (width + 2 * border, height);
        }

        void paint (juce::Graphics& g) override
        {
            auto& lf = getLookAndFeel();
            lf.drawPopupMenuBackgroundWithOptions (g, getWidth(), getHeight(), options);
            const auto border = lf.getPopupMenuBorderSizeWithOptions (options);
            int y = border;
            for (size_t i = 0; i < items.size() && i < heights.size(); ++i)
            {
                const juce::Rectangle<int> area (border, y, getWidth() - 2 * border, heights[i]);
                if (items[i].isSectionHeader)
                    lf.drawPopupMenuSectionHeaderWithOptions (g, area, items[i].text, options);
                else
                    lf.drawPopupMenuItemWithOptions (g, area, false, items[i], options);
                y += heights[i];
            }
        }

    private:
        std::vector<juce::PopupMenu::Item> items;
        std::vector<int> heights;
        juce::PopupMenu::Options options;
    };
} // namespace

juce::Image drawEditor (OndrelChorusProcessor& processor, float scale, int sizePercent, bool menuOpen)
{
    // The window's version tag starts the background update check. The check is one
    // service per process and only its first holder's description counts, so taking hold
    // of it first, switched off, keeps the tag a plain version label: nothing goes to the
    // network and the user's update settings are neither read nor written.
    juce::SharedResourcePointer<corvel::UpdateCheck> updateCheck;
    corvel::UpdateCheck::Product product;
    product.name = build::productName;
    product.version = build::version;
    product.maker = build::companyName;
    product.enabled = false;
    updateCheck->begin (product);

    OndrelChorusEditor editor (processor, false);
    std::unique_ptr<MenuPicture> menu;
    if (menuOpen)
    {
        auto& bar = editor.getPresetBar();
        bar.dialogs.showMenu = [&menu] (const juce::PopupMenu& shown, std::function<void (int)>)
        { menu = std::make_unique<MenuPicture> (shown); };
        bar.showMenu();
        if (menu != nullptr)
        {
            // Below the name, at the window's own layout, scaled with it.
            const auto name = bar.nameButton.getBounds() + bar.getPosition();
            editor.addAndMakeVisible (*menu);
            menu->setTopLeftPosition (name.getX(), name.getBottom() + menuGap);
        }
    }
    editor.setSize (juce::roundToInt ((float)OndrelChorusEditor::windowWidth * (float)sizePercent / 100.0f),
                    juce::roundToInt ((float)OndrelChorusEditor::windowHeight * (float)sizePercent / 100.0f));
    editor.resized(); // lays the menu out with everything else, at any size
    // One uniform scale, as a display applies it; the last row or column is cut where the
    // scaled size is not whole.
    juce::Image picture (juce::Image::ARGB, juce::roundToInt ((float)editor.getWidth() * scale),
                         juce::roundToInt ((float)editor.getHeight() * scale), true);
    {
        juce::Graphics g (picture);
        g.addTransform (juce::AffineTransform::scale (scale));
        editor.paintEntireComponent (g, true);
    }
    return picture;
}

juce::Result writeEditorPng (OndrelChorusProcessor& processor, const juce::File& destination, const juce::File& target,
                             float scale, int sizePercent, bool menuOpen)
{
    if (auto result = checkNotAFolder (target); result.failed())
        return result;
    if (!target.hasFileExtension ("png"))
        return juce::Result::fail (quoted (target) + ": --editor-png writes a .png file");

    bool failed = false;
    {
        auto file = std::make_unique<juce::FileOutputStream> (destination);
        if (file->failedToOpen())
            return juce::Result::fail ("cannot write " + quoted (target) + ": " + file->getStatus().getErrorMessage());
        CheckedFileStream stream (std::move (file), failed);
        juce::PNGImageFormat png;
        if (!png.writeImageToStream (drawEditor (processor, scale, sizePercent, menuOpen), stream))
            failed = true;
    }
    return failed ? juce::Result::fail ("cannot write " + quoted (target) + " (is the disk full?)")
                  : juce::Result::ok();
}

juce::Result writeEditorPng (params::ParameterStore& store, state::StoreState& saved, const Options& options,
                             const juce::File& destination)
{
    // The store's block carries whatever else a restored state brought; the values then
    // come from the store itself, normalised as a host's automation set them.
    OndrelChorusProcessor processor;
    juce::MemoryBlock block;
    saved.save (store, block);
    processor.setStateInformation (block.getData(), (int)block.getSize());
    const auto& all = processor.getParameters();
    for (int i = 0; i < all.size() && i < params::numParameters; ++i)
        if (all[i]->getValue() != store.normalised (i))
            all[i]->setValueNotifyingHost (store.normalised (i));

    return writeEditorPng (processor, destination, options.editorPng, (float)options.editorScale.value_or (1.0),
                           options.editorSize.value_or (100), options.editorMenu);
}
} // namespace ondrel::render
