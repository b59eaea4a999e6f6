-- Poker/Poker: the card game's entry script, run by the lobby once the space is ready.
Poker = {}
Util.Log("Poker: the card game's scripts are running")
