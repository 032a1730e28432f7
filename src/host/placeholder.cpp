namespace wtp1::host { void placeholder() {} }
