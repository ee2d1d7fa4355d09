; global macros of the sample scripts
#BGM_TITLE	3
#no tab: not a macro
