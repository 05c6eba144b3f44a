#pragma once

#include <QString>
#include <QWidget>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "hart/hart_identity.h"
#include "link/command_buffer.h"
#include "link/engine.h"
#include "tabkit/tab_info.h"

namespace Ui {
class HartTab;
}

namespace kt730 {

// The second tab, "Transparent Mode": HART frames to the instrument through the module. It
// identifies the instrument (command 0), changes its polling address (command 6), reads its four
// dynamic variables (command 3) and sends manual frames typed as hexadecimal pairs.
class HartTab : public QWidget {
    Q_OBJECT
  public:
    // The page's caption; F5 presses "HART Device Parameter Query": the identity comes first.
    static constexpr TabInfo kTabInfo{QT_TRANSLATE_NOOP("kt730::TabInfo", "Transparent Mode"),
                                      "Button7"};

    // The codes of this tab's HART requests.
    static constexpr RequestCode kIdentify{100};
    static constexpr RequestCode kVariables{103};
    static constexpr RequestCode kManual{104};
    static constexpr RequestCode kPollAddress{106};

    HartTab(Engine& engine, QWidget* parent = nullptr);
    ~HartTab() override;

    // The instrument as the last identification left it; the long frames address it.
    const hart::InstrumentIdentity& identity() const { return identity_; }
    std::uint8_t hartManufacturerId() const { return identity_.manufacturerId; }

    void Button20Click();  // Send: the manual frame body typed in Edit10
    void Button7Click();   // HART Device Parameter Query: command 0
    void Button14Click();  // Set: command 6, the polling address of ComboBox27
    void Button16Click();  // HART Command Query: command 3

    // What this tab's frames go out with, for a scan of the polling addresses: the preamble bytes
    // (Preamble Length plus one; a text that is no whole number throws the conversion error) and
    // whether as the primary master (HART Command Mode).
    int preambleCount() const;
    bool primaryMaster() const;
    // Chooses polling address `address` in "HART Address:" as the engineer does (the MODBUS tab
    // follows) and presses "HART Device Parameter Query".
    void identifyAt(int address);

  signals:
    // The text of dynamic variable `variable` (1..4) as its value field now shows it.
    void variableShown(int variable, const QString& text);
    // The engineer chose a polling address in ComboBox30 (its item index).
    void hartAddressChosen(int index);
    // "Scan…" beside the HART address: the engineer asks which instruments answer.
    void scanClicked();

  private:
    void parseIdentification(const Reply& reply);  // reply to command 0, request code 100
    void parseVariables(const Reply& reply);       // reply to command 3, request code 103

    std::uint8_t masterBit() const;
    // The first six bytes of a long request body: the delimiter 0x82 and the unique address of
    // the identified instrument (master bit with the manufacturer, device type, device ID).
    std::array<std::uint8_t, 6> longFrameHead() const;
    // Frames `body` with the preamble setting of Edit9, at most the send area's size.
    CommandBuffer buildFrame(std::span<const std::uint8_t> body) const;

    Engine& engine_;
    std::unique_ptr<Ui::HartTab> ui_;
    hart::InstrumentIdentity identity_;
};

}  // namespace kt730
