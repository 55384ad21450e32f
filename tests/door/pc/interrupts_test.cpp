#include "door/pc/interrupts.hpp"

#include <gtest/gtest.h>

namespace {

struct Call {
  const char* Name;
  std::uint8_t Number;
  Registers Given;
  Registers Answer;
};

TEST(HostInterrupts, OnlyTheMultitaskerCheckIsAnsweredAndAsAbsent) {
  const Call calls[] = {
      {"multitasker check", 0x21, {0x2B01, 0x0000, 0x4445, 0x5351}, {0x2BFF, 0x0000, 0x4445, 0x5351}},
      {"other DOS call", 0x21, {0x2B00, 0x1111, 0x2222, 0x3333}, {0x2B00, 0x1111, 0x2222, 0x3333}},
      {"serial status", 0x14, {0x0300, 0x0000, 0x0000, 0x0000}, {0x0300, 0x0000, 0x0000, 0x0000}},
      {"serial send", 0x14, {0x0141, 0x0000, 0x0000, 0x0001}, {0x0141, 0x0000, 0x0000, 0x0001}},
      {"mouse range", 0x33, {0x0007, 0x0000, 0x0000, 0x027F}, {0x0007, 0x0000, 0x0000, 0x027F}},
  };
  for (const Call& call : calls) {
    SCOPED_TRACE(call.Name);
    Registers registers = call.Given;
    HostInterrupts().Call(call.Number, registers);
    EXPECT_EQ(registers.AX, call.Answer.AX);
    EXPECT_EQ(registers.BX, call.Answer.BX);
    EXPECT_EQ(registers.CX, call.Answer.CX);
    EXPECT_EQ(registers.DX, call.Answer.DX);
  }
}

TEST(Registers, HalvesOfAxReadAndWriteTheirOwnByte) {
  Registers registers;
  registers.AX = 0x1234;
  EXPECT_EQ(registers.AH(), 0x12);
  EXPECT_EQ(registers.AL(), 0x34);
  registers.SetAL(0xFF);
  EXPECT_EQ(registers.AX, 0x12FF);
  registers.SetAH(0x05);
  EXPECT_EQ(registers.AX, 0x05FF);
}

class Silent final : public Interrupts {
 public:
  void Call(std::uint8_t, Registers& registers) override { registers.BX = 0xAAAA; }
};

TEST(BindInterrupts, ReturnsThePreviousBindingAndNullRestoresTheHost) {
  Silent silent;
  Interrupts* host = BindInterrupts(&silent);
  Registers registers;
  HostInterrupts().Call(0x14, registers);
  EXPECT_EQ(registers.BX, 0xAAAA);
  EXPECT_EQ(BindInterrupts(nullptr), &silent);
  EXPECT_EQ(&HostInterrupts(), host);
}

}  // namespace
