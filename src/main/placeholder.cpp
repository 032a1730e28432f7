namespace wtp1::game { void placeholder() {} }
